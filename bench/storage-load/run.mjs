// Storage under load through the real window: 16 page-side writers, 200 keys, overlapping save/load/delete.
//   CORVANE_BIN=build/corvane xvfb-run -a node bench/storage-load/run.mjs [seconds=60] [runs=2]
// Checks every run (no rejected call, no lost write, no stale load) and samples the host's resident memory before,
// after each run and after a settle period. Writes bench/results/storage-load.json.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startProgram } from '../../e2e/harness.js';
import { rssKiB, runStorageLoad } from '../../e2e/storageLoad.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const seconds = Number(process.argv[2] || 60);
const runs = Number(process.argv[3] || 2);
const settleMs = 15000;
const mb = (kib) => Math.round(kib / 102.4) / 10;

const app = await startProgram({ name: 'bench-storage-load' });
const results = { seconds, writers: 16, keys: 200, runs: [], rssMB: {} };
try {
  const pid = app.pid();
  results.rssMB.fresh = mb(rssKiB(pid));
  // A short warm-up so the figure before counts the worker threads and the allocator's first arenas.
  await runStorageLoad(app, { seconds: 5 });
  await new Promise((r) => setTimeout(r, settleMs));
  results.rssMB.before = mb(rssKiB(pid));
  for (let i = 0; i < runs; i++) {
    const r = await runStorageLoad(app, { seconds });
    const rssAfter = mb(rssKiB(pid));
    await new Promise((res) => setTimeout(res, settleMs));
    const rssSettled = mb(rssKiB(pid));
    results.runs.push({
      ops: r.ops,
      perSecond: r.perSecond,
      rejected: r.rejected.length,
      faults: r.faults.length,
      firstFaults: [...r.rejected, ...r.faults].slice(0, 20),
      rssAfterMB: rssAfter,
      rssSettledMB: rssSettled,
    });
    console.log(JSON.stringify(results.runs.at(-1)));
  }
} finally {
  await app.stop();
}
const out = path.join(here, '..', 'results', 'storage-load.json');
mkdirSync(path.dirname(out), { recursive: true });
writeFileSync(out, JSON.stringify(results, null, 2));
console.log(JSON.stringify(results, null, 2));
process.exit(results.runs.some((r) => r.rejected || r.faults) ? 1 : 0);
