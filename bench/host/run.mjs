// Host benchmarks through the real window: command round trip, large values, event throughput.
//   CORVANE_BENCH_BIN=build-bench/corvane xvfb-run -a node bench/host/run.mjs
// Needs a build configured with -DCORVANE_BENCH_COMMANDS=ON (for the event emitter). Prints the figures
// and writes them to bench/results/host.json.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startProgram } from '../../e2e/harness.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const app = await startProgram({ kind: 'bench', name: 'bench-host' });
const results = {};
try {
  // Round trip: performance.now() is coarse in the page, so each sample is the mean of a batch of calls.
  results.roundTrip = await app.driver.executeAsyncScript(`
    const done = arguments[0];
    const I = window.__CORVANE_INTERNALS__;
    (async () => {
      const value = 'x'.repeat(1024);
      await I.invoke('save_data', { key: 'bench/round_trip', value });
      for (let i = 0; i < 200; i++) await I.invoke('load_data', { key: 'bench/round_trip' });
      const batches = [];
      for (let b = 0; b < 30; b++) {
        const t0 = performance.now();
        for (let i = 0; i < 50; i++) await I.invoke('load_data', { key: 'bench/round_trip' });
        batches.push((performance.now() - t0) / 50);
      }
      batches.sort((a, b) => a - b);
      done({ medianMs: batches[15], bestMs: batches[0], worstMs: batches[29], calls: 1500 });
    })().catch((e) => done({ error: String(e) }));`);

  // Large values: ASCII and Chinese text, saved and loaded back whole.
  results.largeValues = [];
  for (const mb of [1, 5, 20]) {
    for (const kind of ['ascii', 'cjk']) {
      const r = await app.driver.executeAsyncScript(`
        const [mb, kind, done] = arguments;
        const I = window.__CORVANE_INTERNALS__;
        (async () => {
          const unit = kind === 'ascii' ? 'abcdefghij' : '中文字符测试数据样本'; // 10 chars: 10 or 30 UTF-8 bytes
          const bytesPerUnit = kind === 'ascii' ? 10 : 30;
          const value = unit.repeat(Math.round(mb * 1024 * 1024 / bytesPerUnit));
          const save = [], load = [];
          for (let i = 0; i < 5; i++) {
            let t0 = performance.now();
            await I.invoke('save_data', { key: 'bench/large_' + kind, value });
            save.push(performance.now() - t0);
            t0 = performance.now();
            const back = await I.invoke('load_data', { key: 'bench/large_' + kind });
            load.push(performance.now() - t0);
            if (back.length !== value.length) throw new Error('value changed on the way');
          }
          const med = (xs) => xs.sort((a, b) => a - b)[2];
          done({ mb, kind, saveMs: med(save), loadMs: med(load) });
        })().catch((e) => done({ error: String(e) }));`, mb, kind);
      results.largeValues.push(r);
    }
  }

  // Events: 10,000 emitted from one host worker; time from the command's start to the last delivery.
  const runs = [];
  for (let i = 0; i < 5; i++) {
    runs.push(await app.driver.executeAsyncScript(`
      const done = arguments[0];
      const I = window.__CORVANE_INTERNALS__;
      const N = 10000;
      const seqs = [];
      let t0;
      const cb = I.transformCallback((m) => {
        seqs.push(m.payload.seq);
        if (seqs.length === N) {
          const ms = performance.now() - t0;
          I.invoke('plugin:event|unlisten', { event: 'bench-events', eventId: id });
          done({ ms, perSecond: Math.round(N / (ms / 1000)), inOrder: seqs.every((s, k) => s === k) });
        }
      });
      let id;
      I.invoke('plugin:event|listen', { event: 'bench-events', target: { kind: 'Any' }, handler: cb }).then((eventId) => {
        id = eventId;
        t0 = performance.now();
        return I.invoke('bench_emit_events', { event: 'bench-events', count: N });
      }).catch((e) => done({ error: String(e) }));`));
  }
  results.events = {
    count: 10000,
    medianMs: median(runs.map((r) => r.ms)),
    medianPerSecond: median(runs.map((r) => r.perSecond)),
    allInOrder: runs.every((r) => r.inOrder),
  };
} finally {
  await app.stop();
}

const rt = results.roundTrip;
console.log(`command round trip (load_data, 1 KB): median ${rt.medianMs?.toFixed(3)} ms per call ` +
  `(best batch ${rt.bestMs?.toFixed(3)}, worst ${rt.worstMs?.toFixed(3)}; goal < 1 ms)`);
for (const r of results.largeValues) {
  console.log(`${String(r.mb).padStart(2)} MB ${r.kind.padEnd(5)}: save_data ${r.saveMs?.toFixed(0)} ms, ` +
    `load_data ${r.loadMs?.toFixed(0)} ms${r.error ? ' ' + r.error : ''}`);
}
const ev = results.events;
console.log(`events: ${ev.count} from a worker in ${ev.medianMs.toFixed(0)} ms, ${ev.medianPerSecond} events/s ` +
  `(goal >= 20000), in order: ${ev.allInOrder}`);

const out = path.join(here, '..', 'results');
mkdirSync(out, { recursive: true });
writeFileSync(path.join(out, 'host.json'), JSON.stringify(results, null, 2));
