// Kill -9 while the page writes, start again: every key whole, no temporary file left. CORVANE_CRASH_ROUNDS sets
// the number of rounds (bench/crash-safety runs the long form).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runCrashRounds } from '../crashRounds.js';

const rounds = Number(process.env.CORVANE_CRASH_ROUNDS || 20);

test(`${rounds} kills while writing leave whole values and no temporary file`, { timeout: rounds * 60000 }, async () => {
  const result = await runCrashRounds({ rounds });
  console.log(JSON.stringify({ ...result, faults: result.faults.length }));
  assert.deepEqual(result.faults, []);
  assert.equal(result.rounds, rounds);
});
