// Crash rounds: the page keeps saving and deleting keys of 1 KB to 5 MB, the program is killed (SIGKILL) at a random
// moment and started again on the same data. After each restart every key must hold one whole value that was
// written and is not older than the last acknowledged one, and the start-up sweep must leave no temporary file.
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startProgram } from './harness.js';
import { valueKit } from './selfCheckingValue.js';

// Only saved, so once acknowledged they must exist from then on.
const REWRITE_KEYS = Array.from({ length: 16 }, (_, i) => `crash/r${i}`);
// Saved and deleted in turn.
const CHURN_KEYS = Array.from({ length: 8 }, (_, i) => `crash/c${i}`);
const WRITERS = 6;
const PAGE_SAMPLE = 0.25;
const TEMP_NAME = /(^|^\..+)\.corvane-[0-9a-f]{16}\.tmp$/;

const { check } = valueKit();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// "crash/r3@12.7" -> [12, 7]: the round and the key's operation number within it.
const order = (tag) => tag.slice(tag.indexOf('@') + 1).split('.').map(Number);
const newer = (a, b) => a[0] - b[0] || a[1] - b[1];

function walk(dir, out = []) {
  let names;
  try {
    names = readdirSync(dir);
  } catch {
    return out;
  }
  for (const name of names) {
    const full = path.join(dir, name);
    if (statSync(full).isDirectory()) walk(full, out);
    else out.push(full);
  }
  return out;
}
const tempFiles = (dataDir) => walk(dataDir).filter((f) => TEMP_NAME.test(path.basename(f)));

// Starts the page's writers; they run until the program dies. Each key belongs to one writer, so the operations
// of one key never overlap and "acknowledged" is exact per key.
const WRITER_SCRIPT = `
  const [kitSource, round, owners, churnKeys] = arguments;
  const kit = (0, eval)('(' + kitSource + ')()');
  const I = window.__CORVANE_INTERNALS__;
  const state = (window.__crash = { acked: {}, errors: [], ops: 0 });
  const churn = new Set(churnKeys);
  const size = () => Math.round(1024 * Math.pow(5 * 1024, Math.random()));
  for (const keys of owners) {
    (async () => {
      const count = {};
      const present = {};
      for (;;) {
        const key = keys[Math.floor(Math.random() * keys.length)];
        const n = (count[key] = (count[key] ?? 0) + 1);
        const tag = key + '@' + round + '.' + n;
        const op = churn.has(key) && present[key] ? 'delete' : 'save';
        try {
          if (op === 'save') await I.invoke('save_data', { key, value: kit.make(tag, size()) });
          else await I.invoke('delete_data', { key });
          present[key] = op === 'save';
          state.acked[key] = { op, tag };
          state.ops++;
        } catch (e) {
          state.errors.push(op + ' ' + key + ': ' + String(e));
        }
      }
    })();
  }
`;

// Loads the given keys through the page and checks them there, so megabytes never cross the driver.
const LOAD_SCRIPT = `
  const [kitSource, keys, done] = arguments;
  const kit = (0, eval)('(' + kitSource + ')()');
  const I = window.__CORVANE_INTERNALS__;
  (async () => {
    const out = {};
    for (const key of keys) {
      try {
        const value = await I.invoke('load_data', { key });
        out[key] = value === null ? { absent: true } : kit.check(value);
      } catch (e) {
        out[key] = { error: 'load_data rejected: ' + String(e) };
      }
    }
    return out;
  })().then(done, (e) => done({ scriptError: String(e) }));
`;

// Checks the data after a restart against what was acknowledged before the kill. Answers a list of faults.
export function checkKeys(dataDir, known, fromPage) {
  const faults = [];
  for (const key of [...REWRITE_KEYS, ...CHURN_KEYS]) {
    const file = path.join(dataDir, `${key}.json`);
    let text;
    try {
      text = readFileSync(file, 'utf8');
    } catch (err) {
      if (err.code !== 'ENOENT') throw err;
    }
    const last = known[key];
    const page = fromPage[key] ?? false;
    if (text === undefined) {
      // A rewrite key once saved never goes away; a churn key may have been deleted after the last report.
      if (last && REWRITE_KEYS.includes(key)) faults.push(`${key}: missing, last acknowledged ${last.tag}`);
      if (page && !page.absent) faults.push(`${key}: missing on disk, the page loaded ${JSON.stringify(page)}`);
      continue;
    }
    const got = check(text);
    if (got.error) {
      faults.push(`${key}: ${got.error}`);
      continue;
    }
    if (!got.tag.startsWith(`${key}@`)) faults.push(`${key}: holds the value of ${got.tag}`);
    // A value older than the last acknowledged operation means an acknowledged write was lost.
    if (last) {
      const cmp = newer(order(got.tag), order(last.tag));
      if (cmp < 0 || (cmp === 0 && last.op === 'delete'))
        faults.push(`${key}: holds ${got.tag}, older than the acknowledged ${last.op} ${last.tag}`);
    }
    if (page && page.tag !== got.tag) faults.push(`${key}: disk holds ${got.tag}, the page loaded ${JSON.stringify(page)}`);
  }
  return faults;
}

/**
 * Runs `rounds` kill-and-restart rounds on one data directory. Answers
 * { rounds, failedRounds, faults: [...], leftBehindByKills, leftoversAfterSweep, ops, seconds }.
 */
export async function runCrashRounds({ rounds, name = 'crash-safety', minKillMs = 100, maxKillMs = 2500, log = () => {}, progress = () => {} }) {
  const root = mkdtempSync(path.join(tmpdir(), 'corvane-crash-'));
  const kitSource = valueKit.toString();
  const owners = Array.from({ length: WRITERS }, () => []);
  [...REWRITE_KEYS, ...CHURN_KEYS].forEach((key, i) => owners[i % WRITERS].push(key));
  const known = {};
  const summary = { rounds: 0, failedRounds: 0, faults: [], leftBehindByKills: 0, leftoversAfterSweep: 0, ops: 0, phaseSeconds: {} };
  const started = Date.now();
  let app;
  let rejected = [];
  try {
    for (let round = 0; round <= rounds; round++) {
      let t = Date.now();
      const lap = (phase) => {
        summary.phaseSeconds[phase] = (summary.phaseSeconds[phase] ?? 0) + (Date.now() - t) / 1000;
        t = Date.now();
      };
      app = await startProgram({ name, root });
      lap('start');
      const faults = rejected.map((e) => `rejected: ${e}`);
      if (round > 0) {
        // The sweep runs off the main thread at start: give it time, then nothing of ours may be left.
        const deadline = Date.now() + 15000;
        let left = tempFiles(app.dataDir);
        while (left.length && Date.now() < deadline) {
          await sleep(100);
          left = tempFiles(app.dataDir);
        }
        lap('sweep');
        summary.leftoversAfterSweep += left.length;
        for (const f of left) faults.push(`temporary file left after the sweep: ${path.relative(app.dataDir, f)}`);
        // Every key is checked on disk; a sample of them also through load_data in the page.
        const sample = [...REWRITE_KEYS, ...CHURN_KEYS].filter(() => Math.random() < PAGE_SAMPLE);
        const fromPage = await app.driver.executeAsyncScript(LOAD_SCRIPT, kitSource, sample);
        if (fromPage.scriptError) faults.push(`page check: ${fromPage.scriptError}`);
        else faults.push(...checkKeys(app.dataDir, known, fromPage));
        lap('check');
        const strays = walk(path.join(app.dataDir, 'crash')).filter((f) => !/\/[rc]\d+\.json$/.test(f));
        for (const f of strays) faults.push(`unexpected file: ${path.relative(app.dataDir, f)}`);
        summary.rounds = round;
        if (faults.length) {
          summary.failedRounds++;
          summary.faults.push(...faults.map((f) => `round ${round}: ${f}`));
        }
        log(`round ${round}: ${faults.length ? faults.join('; ') : 'ok'}`);
        progress({ ...summary, seconds: Math.round((Date.now() - started) / 1000) });
      }
      if (round === rounds) break;

      await app.driver.executeScript(WRITER_SCRIPT, kitSource, round + 1, owners, CHURN_KEYS);
      const killAt = Date.now() + minKillMs + Math.random() * (maxKillMs - minKillMs);
      const poll = () => app.driver.executeScript('return window.__crash && { acked: window.__crash.acked, errors: window.__crash.errors, ops: window.__crash.ops };');
      let seen = await poll();
      while (Date.now() < killAt) {
        await sleep(Math.min(50, Math.max(0, killAt - Date.now())));
        seen = await poll();
      }
      const pid = app.pid();
      if (!pid) throw new Error('the program is not running');
      process.kill(pid, 'SIGKILL');
      Object.assign(known, seen.acked);
      summary.ops += seen.ops;
      rejected = seen.errors;
      lap('write');
      await app.stop();
      app = undefined;
      lap('stop');
      summary.leftBehindByKills += tempFiles(path.join(root, 'data', 'corvane')).length;
    }
  } finally {
    await app?.stop();
    if (!process.env.CORVANE_E2E_KEEP) rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
  summary.seconds = Math.round((Date.now() - started) / 1000);
  return summary;
}
