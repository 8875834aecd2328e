// Host events reach the page's listeners in order. Runs against the bench build, the only one with an emitter
// (bench_emit_events), since the shipped program emits events only from features still to come.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { startProgram } from '../harness.js';

let app;
const skip = !process.env.CORVANE_BENCH_BIN && !existsSync(new URL('../../build-bench/corvane', import.meta.url))
  ? 'needs a bench build (CORVANE_BENCH_BIN)' : false;

before(async () => {
  if (!skip) app = await startProgram({ kind: 'bench', name: 'events' });
});

after(async () => {
  await app?.stop();
});

// Subscribes `count` listeners to `event` in the page, emits `emit` events from a host worker, and reports
// what each listener saw once all expected deliveries arrived (or after a quiet period).
const EMIT_AND_COLLECT = `
  const [event, listeners, emit, unlistenFirst, done] = arguments;
  const I = window.__CORVANE_INTERNALS__;
  const seen = Array.from({ length: listeners }, () => []);
  const ids = [];
  let settle;
  const finish = () => done({ seen, ids });
  const bump = () => { clearTimeout(settle); settle = setTimeout(finish, 300); };
  (async () => {
    for (let i = 0; i < listeners; i++) {
      const cb = I.transformCallback((m) => { seen[i].push(m); bump(); });
      ids.push(await I.invoke('plugin:event|listen', { event, target: { kind: 'Any' }, handler: cb }));
    }
    if (unlistenFirst) await I.invoke('plugin:event|unlisten', { event, eventId: ids[0] });
    await I.invoke('bench_emit_events', { event, count: emit });
    bump();
  })().catch((e) => done({ error: String(e) }));`;

test('events emitted by a host worker reach every listener, in order', { skip }, async () => {
  const { seen, ids, error } = await app.driver.executeAsyncScript(EMIT_AND_COLLECT, 'e2e-tick', 2, 2000, false);
  assert.equal(error, undefined);
  assert.equal(new Set(ids).size, 2);
  seen.forEach((messages, i) => {
    assert.equal(messages.length, 2000);
    assert.deepEqual(messages[0], { event: 'e2e-tick', id: ids[i], payload: { seq: 0 } });
    assert.ok(messages.every((m, seq) => m.payload.seq === seq), 'in emission order');
  });
});

test('an unlistened subscription hears nothing more', { skip }, async () => {
  const { seen } = await app.driver.executeAsyncScript(EMIT_AND_COLLECT, 'e2e-quiet', 2, 50, true);
  assert.equal(seen[0].length, 0);
  assert.equal(seen[1].length, 50);
});

test('a reloaded page starts without the old subscriptions', { skip }, async () => {
  await app.driver.executeScript(`
    const I = window.__CORVANE_INTERNALS__;
    I.invoke('plugin:event|listen', { event: 'e2e-reload', target: { kind: 'Any' }, handler: I.transformCallback(() => {}) });`);
  await app.driver.navigate().refresh();
  await app.driver.wait(() => app.driver.executeScript('return typeof window.__CORVANE_INTERNALS__ === "object"'), 10000);
  const { seen } = await app.driver.executeAsyncScript(EMIT_AND_COLLECT, 'e2e-reload', 1, 10, false);
  assert.equal(seen[0].length, 10);
});
