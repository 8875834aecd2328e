// Storage under load: page-side writers hammer a set of keys with overlapping save_data, load_data and delete_data
// through the real window. Every operation is logged with the page's order of issue and answer; afterwards each
// load must have answered a value that was current at some moment of the call, and each key's file must hold the
// value of a write that nothing started after it had been acknowledged (the last write wins).
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { valueKit } from './selfCheckingValue.js';

const SAVE = 0;
const LOAD = 1;
const DELETE = 2;
const { check } = valueKit();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export const keyName = (i) => `load/k${i}`;
let runCount = Date.now();

// The tag of the value in a key's file, null when there is none, '?' (and a fault) when it is broken.
function readKey(dataDir, k, faults) {
  try {
    const got = check(readFileSync(path.join(dataDir, `${keyName(k)}.json`), 'utf8'));
    if (got.error) faults.push(`${keyName(k)}: broken file: ${got.error}`);
    return got.error ? '?' : got.tag;
  } catch (err) {
    if (err.code !== 'ENOENT') throw err;
    return null;
  }
}

/** Resident memory of a process in KiB. */
export function rssKiB(pid) {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8').match(/^VmRSS:\s+(\d+) kB/m);
  return line ? Number(line[1]) : undefined;
}

// Runs in the page. Ticks of one counter order the issue and the answer of every call: the page runs one thread,
// so an answer whose tick is below another call's issue tick came before that call started.
const LOAD_SCRIPT = `
  const [kitSource, writers, keys, ms, minBytes, maxBytes, runId] = arguments;
  const kit = (0, eval)('(' + kitSource + ')()');
  const I = window.__CORVANE_INTERNALS__;
  const run = (window.__load = { done: 0, log: [], rejected: [] });
  let tick = 0;
  const end = performance.now() + ms;
  const size = () => Math.round(minBytes * Math.pow(maxBytes / minBytes, Math.random()));
  for (let w = 0; w < writers; w++) {
    (async () => {
      for (let n = 0; performance.now() < end; n++) {
        const k = Math.floor(Math.random() * keys);
        const key = 'load/k' + k;
        const r = Math.random();
        const kind = r < 0.45 ? ${SAVE} : r < 0.8 ? ${LOAD} : ${DELETE};
        const tag = key + '@' + runId + '.' + w + '.' + n;
        const value = kind === ${SAVE} ? kit.make(tag, size()) : undefined;
        const issued = ++tick;
        try {
          let seen = null;
          if (kind === ${SAVE}) await I.invoke('save_data', { key, value });
          else if (kind === ${DELETE}) await I.invoke('delete_data', { key });
          else {
            const got = await I.invoke('load_data', { key });
            seen = got === null ? null : kit.check(got);
            seen = seen === null ? null : seen.error ? '!' + seen.error : seen.tag;
          }
          run.log.push([k, kind, issued, ++tick, kind === ${SAVE} ? tag : seen]);
        } catch (e) {
          run.rejected.push((kind === ${SAVE} ? 'save_data ' : kind === ${LOAD} ? 'load_data ' : 'delete_data ') + key + ': ' + String(e));
        }
      }
      run.done++;
    })();
  }
`;

// A write (save, or delete, or what the file held at the start) is superseded before `tick` when another write was issued after it
// had been answered and was itself answered before `tick`.
export function checkKey(key, ops, atStart, onDisk) {
  const faults = [];
  const start = { kind: atStart === null ? DELETE : SAVE, issued: 0, answered: 0, tag: atStart };
  const writes = [start, ...ops.filter((o) => o.kind !== LOAD)];
  const writesOf = (tag) => writes.filter((w) => (tag === null ? w.kind === DELETE : w.tag === tag));
  const superseded = (w, before) => writes.some((y) => y !== w && y.issued > w.answered && y.answered < before);
  for (const load of ops.filter((o) => o.kind === LOAD)) {
    if (typeof load.tag === 'string' && load.tag.startsWith('!')) {
      faults.push(`${key}: load_data answered a broken value: ${load.tag.slice(1)}`);
      continue;
    }
    const candidates = writesOf(load.tag).filter((w) => w.issued < load.answered && !superseded(w, load.issued));
    if (!candidates.length)
      faults.push(`${key}: load_data (ticks ${load.issued}-${load.answered}) answered ${load.tag ?? 'null'}, not current then`);
  }
  // After the end every write has been answered: the file must hold one that nothing started after.
  const last = writesOf(onDisk).filter((w) => !superseded(w, Infinity));
  if (!last.length) faults.push(`${key}: the file holds ${onDisk ?? 'nothing'}, not the last write`);
  return faults;
}

/**
 * Drives `app` for `seconds` with `writers` page-side writers over `keys` keys. Answers
 * { ops: {save, load, delete}, perSecond, rejected: [...], faults: [...] }.
 */
export async function runStorageLoad(app, { writers = 16, keys = 200, seconds = 60, minBytes = 64, maxBytes = 65536 } = {}) {
  const faults = [];
  const atStart = Array.from({ length: keys }, (_, k) => readKey(app.dataDir, k, faults));
  const runId = (runCount++).toString(36);
  await app.driver.executeScript(LOAD_SCRIPT, valueKit.toString(), writers, keys, seconds * 1000, minBytes, maxBytes, runId);
  const t0 = Date.now();
  while ((await app.driver.executeScript('return window.__load.done')) < writers) await sleep(250);
  const elapsed = (Date.now() - t0) / 1000;
  const rejected = await app.driver.executeScript('return window.__load.rejected');
  const total = await app.driver.executeScript('return window.__load.log.length');
  const log = [];
  for (let at = 0; at < total; at += 20000)
    log.push(...(await app.driver.executeScript('return window.__load.log.slice(arguments[0], arguments[1])', at, at + 20000)));
  await app.driver.executeScript('window.__load.log = []');

  const perKey = Array.from({ length: keys }, () => []);
  const ops = { save: 0, load: 0, delete: 0 };
  for (const [k, kind, issued, answered, tag] of log) {
    perKey[k].push({ kind, issued, answered, tag });
    ops[kind === SAVE ? 'save' : kind === LOAD ? 'load' : 'delete']++;
  }
  for (let k = 0; k < keys; k++) faults.push(...checkKey(keyName(k), perKey[k], atStart[k], readKey(app.dataDir, k, faults)));
  return { ops, perSecond: Math.round(log.length / elapsed), rejected, faults };
}
