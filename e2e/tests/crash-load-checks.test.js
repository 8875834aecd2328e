// The judges of the crash and load tests flag what they are meant to catch (no program needed).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { checkKeys } from '../crashRounds.js';
import { valueKit } from '../selfCheckingValue.js';
import { checkKey } from '../storageLoad.js';

const { make, check } = valueKit();

test('self-checking values reject torn, mixed and altered text', () => {
  const a = make('k@1.1', 5000);
  const b = make('k@1.2', 5000);
  assert.deepEqual(check(a), { tag: 'k@1.1' });
  for (const broken of [a.slice(0, 3000), a.slice(0, 4000) + b.slice(4000), a.replace(/a/, 'b'), '', 'CVT1 x'])
    assert.ok(check(broken).error, JSON.stringify(broken.slice(0, 40)));
});

test('after a crash: a torn value, a lost acknowledged write and a mismatch with the page are faults', () => {
  const dir = mkdtempSync(path.join(tmpdir(), 'corvane-checks-'));
  try {
    mkdirSync(path.join(dir, 'crash'));
    writeFileSync(path.join(dir, 'crash/r0.json'), make('crash/r0@3.2', 5000).slice(0, 3000));
    writeFileSync(path.join(dir, 'crash/r1.json'), make('crash/r1@3.1', 3000));
    writeFileSync(path.join(dir, 'crash/r3.json'), make('crash/r3@3.4', 3000));
    writeFileSync(path.join(dir, 'crash/c0.json'), make('crash/c0@3.4', 3000));
    const known = {
      'crash/r1': { op: 'save', tag: 'crash/r1@3.2' },
      'crash/r2': { op: 'save', tag: 'crash/r2@1.1' },
      'crash/r3': { op: 'save', tag: 'crash/r3@3.3' },
      'crash/c0': { op: 'delete', tag: 'crash/c0@3.4' },
    };
    const faults = checkKeys(dir, known, { 'crash/r3': { tag: 'crash/r3@3.3' } });
    assert.deepEqual(faults.map((f) => f.split(':')[0]), ['crash/r0', 'crash/r1', 'crash/r2', 'crash/r3', 'crash/c0']);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('under load: a stale load and a file that does not hold the last write are faults; overlaps may go either way', () => {
  const [S, L, D] = [0, 1, 2];
  const sequential = [
    { kind: S, issued: 1, answered: 2, tag: 'a' },
    { kind: S, issued: 3, answered: 4, tag: 'b' },
    { kind: L, issued: 5, answered: 6, tag: 'a' },
  ];
  assert.equal(checkKey('k', sequential, null, 'b').length, 1);
  assert.equal(checkKey('k', sequential, null, 'a').length, 2);
  const overlapping = [
    { kind: S, issued: 1, answered: 4, tag: 'a' },
    { kind: D, issued: 2, answered: 3, tag: null },
    { kind: L, issued: 2, answered: 5, tag: 'old' },
  ];
  for (const end of ['a', null]) assert.deepEqual(checkKey('k', overlapping, 'old', end), []);
  assert.equal(checkKey('k', overlapping, 'old', 'old').length, 1);
});
