// The page's waiting poll outlives idle stretches: WebKit drops the script context of page messages after
// about 10 s without one, and answering a poll made before such a pause once crashed the host. Events after
// long pauses, each following a request with a large value, reach the page and the program keeps running.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startProgram } from '../harness.js';

let app;
before(async () => { app = await startProgram({ name: 'bridge-idle' }); });
after(async () => { await app?.screenshot(); await app?.stop(); });

const ECHO = "process.stdin.on('data',d=>process.stdout.write(d))";

test('events after idle pauses reach the page', { timeout: 120_000 }, async () => {
  const { driver } = app;
  await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    window.__echoes = [];
    const internals = window.__CORVANE_INTERNALS__;
    const id = internals.transformCallback((m) => window.__echoes.push(m.payload));
    internals.invoke('plugin:event|listen', { event: 'mcp-response-echo', target: { kind: 'Any' }, handler: id })
      .then(() => done(), (e) => done(String(e)));`);
  await app.invoke('spawn_mcp_process', { processId: 'echo', command: 'node', args: ['-e', ECHO], envVars: {} });
  const rounds = Number(process.env.CORVANE_IDLE_ROUNDS ?? 3);
  for (let round = 0; round < rounds; round++) {
    const params = {};
    for (let k = 0; k < 3000; k++) params[`key_${round}_${k}`] = k;
    await app.invoke('send_mcp_request', { processId: 'echo', method: 'tools/list', params });
    await new Promise((r) => setTimeout(r, Number(process.env.CORVANE_IDLE_MS ?? 12_000)));
    const count = await driver.executeScript('return window.__echoes.length');
    assert.ok(count >= round + 1, `round ${round}: ${count} echoes`);
  }
  assert.ok(process.kill(app.pid(), 0));
  await app.invoke('kill_mcp_process', { processId: 'echo' });
});
