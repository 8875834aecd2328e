// A few seconds of 16 page-side writers on 200 keys: no rejected call, no lost write, no stale or broken load.
// bench/run-storage-load runs the 60-second form and measures the host's memory.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startProgram } from '../harness.js';
import { runStorageLoad } from '../storageLoad.js';

let app;
before(async () => { app = await startProgram({ name: 'storage-load' }); });
after(async () => { await app?.stop(); });

test('overlapping saves, loads and deletes of 200 keys keep the last write of each key', async () => {
  const result = await runStorageLoad(app, { writers: 16, keys: 200, seconds: 4 });
  assert.deepEqual(result.rejected, []);
  assert.deepEqual(result.faults, []);
  assert.ok(result.ops.save > 200 && result.ops.load > 100 && result.ops.delete > 50, JSON.stringify(result.ops));
});
