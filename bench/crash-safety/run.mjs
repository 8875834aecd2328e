// Long form of the crash-safety test: N kill -9 rounds while the page writes keys of 1 KB to 5 MB.
//   CORVANE_BIN=build/corvane xvfb-run -a node bench/crash-safety/run.mjs [rounds=1000] [label]
// Prints each round and the total, and writes bench/results/crash-safety[-label].json.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { runCrashRounds } from '../../e2e/crashRounds.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const rounds = Number(process.argv[2] || 1000);
const label = process.argv[3] ? `-${process.argv[3]}` : '';
const out = path.join(here, '..', 'results', `crash-safety${label}.json`);
mkdirSync(path.dirname(out), { recursive: true });

const result = await runCrashRounds({
  rounds,
  name: `crash-safety${label}`,
  log: (line) => {
    console.log(line);
  },
  progress: (summary) => writeFileSync(out, JSON.stringify(summary, null, 2)),
});
writeFileSync(out, JSON.stringify(result, null, 2));
console.log(JSON.stringify({ ...result, faults: result.faults.slice(0, 50) }, null, 2));
process.exit(result.faults.length ? 1 : 0);
