// MCP round trips through the real window: tools/call from the page to a server that answers at once
// and back as an "mcp-response" event, against a plain load_data round trip as the reference; then
// 100 calls in flight at once. Host-side figures: build-bench/corvane_mcp_bench (see README.md).
//   CORVANE_BIN=build/corvane xvfb-run -a node bench/mcp/run.mjs
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startProgram } from '../../e2e/harness.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const server = path.join(here, 'instant-server.mjs');

const app = await startProgram({ name: 'bench-mcp' });
let results;
try {
  results = await app.driver.executeAsyncScript(
    `
    const [server, done] = arguments;
    const I = window.__CORVANE_INTERNALS__;
    const waiting = new Map();
    const early = new Map();
    const stats = (xs) => {
      const s = [...xs].sort((a, b) => a - b);
      return { min: s[0], median: s[Math.floor(s.length / 2)], p99: s[Math.floor(s.length * 0.99)], max: s[s.length - 1] };
    };
    (async () => {
      await I.invoke('spawn_mcp_process', { processId: 'bench', command: 'node', args: [server], envVars: {} });
      const cb = I.transformCallback((m) => {
        const id = m.payload && m.payload.id;
        const w = waiting.get(id);
        if (w) { waiting.delete(id); w(m.payload); } else early.set(id, m.payload);
      });
      await I.invoke('plugin:event|listen', { event: 'mcp-response-bench', target: { kind: 'Any' }, handler: cb });
      const call = async (params) => {
        const { id } = await I.invoke('send_mcp_request', { processId: 'bench', method: 'tools/call', params });
        if (early.has(id)) { const p = early.get(id); early.delete(id); return p; }
        return new Promise((resolve) => waiting.set(id, resolve));
      };
      const params = { name: 'echo', arguments: { message: 'benchmark' } };
      for (let i = 0; i < 100; i++) await call(params);
      await I.invoke('save_data', { key: 'bench/ref', value: 'x' });
      for (let i = 0; i < 100; i++) await I.invoke('load_data', { key: 'bench/ref' });
      const mcp = [], ref = [];
      for (let i = 0; i < 1000; i++) {
        let t0 = performance.now();
        await I.invoke('load_data', { key: 'bench/ref' });
        ref.push(performance.now() - t0);
        t0 = performance.now();
        await call(params);
        mcp.push(performance.now() - t0);
      }
      const t0 = performance.now();
      const replies = await Promise.all(Array.from({ length: 100 }, (_, n) => call({ name: 'echo', arguments: { n } })));
      const burstMs = performance.now() - t0;
      const right = replies.filter((r, n) => JSON.parse(r.result.content[0].text).arguments.n === n).length;
      await I.invoke('kill_mcp_process', { processId: 'bench' });
      done({ mcp: stats(mcp), reference: stats(ref), inFlight: { settledCorrectly: right, of: 100, ms: burstMs } });
    })().catch((e) => done({ error: String(e) }));`,
    server,
  );
} finally {
  await app.stop();
}
if (results.error) throw new Error(results.error);
results.ratioOfMedians = results.mcp.median / results.reference.median;
results.ratioOfP99 = results.mcp.p99 / results.reference.p99;
console.log(JSON.stringify(results, null, 2));
mkdirSync(path.join(here, '..', 'results'), { recursive: true });
writeFileSync(path.join(here, '..', 'results', 'mcp.json'), `${JSON.stringify(results, null, 2)}\n`);
