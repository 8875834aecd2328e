// Cold start: from launching the program to the second frame after its page is ready (the sidebar lists
// the seeded conversations), against a bare page in a WebKitGTK web view of the same size (its second
// frame after its load event; bench/message-list/floor.c), started in turn in the same run.
// Both are started directly (no automation); each start gets fresh XDG folders holding the same data.
// The GL shader cache is kept across the starts (warmed by one start of each before the runs), as on a
// desktop where the program has run before; BENCH_SHADER_CACHE=off measures without it (a first start ever,
// where compiling the painter's shaders dominates).
// Times are taken on CLOCK_MONOTONIC, the clock of the launch: the page reports its moments through the
// bench build's `bench_mark` command (bench/startup/page.js), the bare page through a script message.
// Prints per run the program's trace (its page's moments and the commands as they reach the host), and
// min/median/max of the times and of their ratios to the bare page's.
// Usage: node run.mjs       (needs a display and a bench build: -DCORVANE_BENCH_COMMANDS=ON)
//   CORVANE_BENCH_BIN     the program measured ("after"; default build-bench/corvane)
//   BENCH_BASELINE_BIN    optional second bench build measured in turn with it ("before")
//   BENCH_RUNS            repetitions (default 5)
//   BENCH_CONVERSATIONS   conversations in the sidebar (default 20)
//   BENCH_ENV             "NAME=value ..." set for both sides (for instance the web view's rendering switches)
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync, statSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, gzipSync } from 'node:zlib';
import { buildFloor } from '../message-list/buildFloor.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const runs = Number(process.env.BENCH_RUNS ?? 5);
const conversations = Number(process.env.BENCH_CONVERSATIONS ?? 20);
const DEVICE = 'bench-device1';
const TIMEOUT_MS = 30000;
const shaderCache = process.env.BENCH_SHADER_CACHE === 'off' ? undefined : mkdtempSync(path.join(tmpdir(), 'corvane-shaders-'));
const env = { ...process.env, NO_AT_BRIDGE: '1',
  ...(shaderCache ? { MESA_SHADER_CACHE_DIR: shaderCache } : { MESA_SHADER_CACHE_DISABLE: 'true' }) };
delete env[shaderCache ? 'MESA_SHADER_CACHE_DISABLE' : 'MESA_SHADER_CACHE_DIR'];
for (const pair of (process.env.BENCH_ENV ?? '').split(/\s+/).filter(Boolean)) {
  const eq = pair.indexOf('=');
  env[pair.slice(0, eq)] = pair.slice(eq + 1);
}

const programs = [['after', path.resolve(process.env.CORVANE_BENCH_BIN ?? path.join(here, '../../build-bench/corvane'))]];
if (process.env.BENCH_BASELINE_BIN) programs.unshift(['before', path.resolve(process.env.BENCH_BASELINE_BIN)]);

function seed() {
  const start = Date.parse('2026-01-01T00:00:00Z');
  const list = [];
  for (let i = 0; i < conversations; i++) {
    const at = new Date(start + (conversations - i) * 60000).toISOString();
    list.push({ id: `conv_${1700000000000 + i}_bench${String(i).padStart(2, '0')}`, title: `会话 ${i + 1}`, messageCount: 2,
      lastMessagePreview: '好的，已经完成。', createdAt: at, updatedAt: at });
  }
  const models = [{ id: 'model_1700000000000_bench01', name: 'gpt-4o-mini', provider: 'openai', modelName: 'gpt-4o-mini',
    apiKey: 'sk-bench', baseUrl: 'http://127.0.0.1:9/v1', logo: '', createdAt: new Date(start).toISOString() }];
  return {
    'corvane/device_id.json': JSON.stringify({ deviceId: DEVICE, createdAt: start }),
    [`corvane/user_${DEVICE}/chat/conversations.json`]: JSON.stringify(list),
    [`corvane/user_${DEVICE}/models/models.json`]: JSON.stringify(models),
  };
}

// A helper process of the web view may still be writing into the folders for a moment after the kill.
function removeRoot(root) {
  try {
    rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  } catch (err) {
    console.error(`could not remove ${root}: ${err.message}`);
  }
}

function freshRoot(files) {
  const root = mkdtempSync(path.join(tmpdir(), 'corvane-startup-'));
  const xdg = {};
  for (const name of ['data', 'config', 'cache', 'runtime']) {
    const dir = path.join(root, name);
    mkdirSync(dir, { recursive: true, mode: 0o700 });
    xdg[`XDG_${name.toUpperCase()}_${name === 'runtime' ? 'DIR' : 'HOME'}`] = dir;
  }
  for (const [rel, content] of Object.entries(files)) {
    const file = path.join(xdg.XDG_DATA_HOME, rel);
    mkdirSync(path.dirname(file), { recursive: true });
    writeFileSync(file, content);
  }
  return { root, xdg };
}

const nowMs = () => Number(process.hrtime.bigint()) / 1e6; // CLOCK_MONOTONIC, as the marks

/** Starts `binary`, collects its "bench-mark"/"bench-command" lines until the mark `until`, then ends it. */
async function launch(binary, extraEnv) {
  const t0 = nowMs();
  const child = spawn(binary, [], { env: { ...env, ...extraEnv }, stdio: ['ignore', 'pipe', 'ignore'] });
  const marks = [];
  const commands = [];
  try {
    await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`${binary}: no frame mark in ${TIMEOUT_MS} ms (marks: ${marks.map((m) => m.label).join(', ')})`)), TIMEOUT_MS);
      let rest = '';
      child.stdout.on('data', (d) => {
        const lines = (rest + d).split('\n');
        rest = lines.pop();
        for (const line of lines) {
          const m = /^bench-(mark|command) (\S+) (.*)$/.exec(line);
          if (!m) continue;
          const at = Number(m[2]) - t0;
          if (m[1] === 'command') commands.push([Math.round(at), m[3]]);
          else {
            const [label, ...json] = m[3].split(' ');
            marks.push({ label, at, data: json.length ? JSON.parse(json.join(' ')) : undefined });
            if (label === 'frame') {
              clearTimeout(timer);
              resolve();
            }
          }
        }
      });
      child.once('exit', (code) => reject(new Error(`${binary} exited (${code}) before its frame mark`)));
    });
  } finally {
    const exited = new Promise((r) => child.once('exit', r));
    child.kill('SIGTERM');
    await Promise.race([exited, new Promise((r) => setTimeout(r, 5000))]);
  }
  return { marks, commands, frame: marks.find((m) => m.label === 'frame') };
}

let floorBinary;

const pageScript = path.join(mkdtempSync(path.join(tmpdir(), 'corvane-startup-script-')), 'page.js');
writeFileSync(pageScript, readFileSync(path.join(here, 'page.js'), 'utf8').replaceAll('READY_COUNT', String(conversations)));

async function measureProgram(binary, files) {
  const { root, xdg } = freshRoot(files);
  try {
    return await launch(binary, { ...xdg, CORVANE_BENCH_PAGE_SCRIPT: pageScript });
  } finally {
    removeRoot(root);
  }
}

async function measureFloor() {
  floorBinary ??= buildFloor();
  const { root, xdg } = freshRoot({});
  try {
    return await launch(floorBinary, xdg);
  } finally {
    removeRoot(root);
  }
}

const sorted = (xs) => [...xs].sort((a, b) => a - b);
const stats = (xs, digits = 2) => {
  const s = sorted(xs);
  const r = (x) => +x.toFixed(digits);
  return { min: r(s[0]), median: r(s[Math.floor(s.length / 2)]), max: r(s[s.length - 1]) };
};

const files = seed();
const samples = Object.fromEntries(programs.map(([name]) => [name, []]));
if (shaderCache) {
  await measureFloor();
  for (const [, binary] of programs) await measureProgram(binary, files);
}
for (let run = 0; run < runs; run++) {
  const floor = await measureFloor();
  for (const [name, binary] of programs) {
    const p = await measureProgram(binary, files);
    samples[name].push({ floor: floor.frame.at, floorScript: floor.marks.find((m) => m.label === 'script')?.at, program: p.frame.at, p });
    const marks = p.marks.map((m) => `${m.label} ${Math.round(m.at)}`).join(', ');
    console.error(`run ${run + 1}/${runs} ${name}: frame ${Math.round(p.frame.at)} ms vs bare ${Math.round(floor.frame.at)} ms ` +
      `(bare page's script ${Math.round(floor.marks.find((m) => m.label === 'script')?.at)} ms) ` +
      `(${(p.frame.at / floor.frame.at).toFixed(2)}x); marks: ${marks}`);
    console.error(`  page: ${JSON.stringify(p.frame.data)}`);
    console.error(`  commands (ms after launch): ${p.commands.map(([t, c]) => `${t} ${c}`).join(', ')}`);
  }
}

const bundleInfo = (binary) => {
  // The bundle the bench build embeds: the dist folder named in its CMake cache.
  try {
    const cache = readFileSync(path.join(path.dirname(binary), 'CMakeCache.txt'), 'utf8');
    const dist = /^CORVANE_FRONTEND_DIST:PATH=(.+)$/m.exec(cache)?.[1] || path.join(path.dirname(binary), 'frontend-dist');
    const assets = path.join(dist, 'assets');
    return readdirSync(assets).filter((f) => f.endsWith('.js')).map((f) => {
      const bytes = readFileSync(path.join(assets, f));
      return { file: f, bytes: statSync(path.join(assets, f)).size, gzip: gzipSync(bytes).length, brotli: brotliCompressSync(bytes).length };
    });
  } catch {
    return undefined;
  }
};

for (const [name, binary] of programs) {
  const s = samples[name];
  const at = (label) => s.map((x) => x.p.marks.find((m) => m.label === label)?.at ?? NaN);
  console.log(JSON.stringify({
    program: name,
    conversations,
    shaderCache: shaderCache ? 'kept' : 'off',
    launchToSecondFrameAfterReadyMs: stats(s.map((x) => x.program), 0),
    bareLaunchToSecondFrameAfterLoadMs: stats(s.map((x) => x.floor), 0),
    ratio: stats(s.map((x) => x.program / x.floor)),
    launchToAppFrameMs: stats(at('appFrame'), 0),
    appFrameRatio: stats(s.map((x, i) => at('appFrame')[i] / x.floor)),
    launchToPageScriptMs: stats(at('script'), 0),
    bareLaunchToPageScriptMs: stats(s.map((x) => x.floorScript), 0),
    launchToDomContentLoadedMs: stats(at('domContentLoaded'), 0),
    // The bundle fetched, parsed and run (its module runs before DOMContentLoaded).
    pageScriptToDomContentLoadedMs: stats(s.map((x) => x.p.frame.data.at.domContentLoaded - x.p.frame.data.at.script), 0),
    domContentLoadedToAppMs: stats(s.map((x) => x.p.frame.data.at.app - x.p.frame.data.at.domContentLoaded), 0),
    appToReadyMs: stats(s.map((x) => x.p.frame.data.at.ready - x.p.frame.data.at.app), 0),
    readyToFrameMs: stats(s.map((x) => x.p.frame.data.at.frame - x.p.frame.data.at.ready), 0),
    bundles: bundleInfo(binary),
  }));
}
rmSync(path.dirname(pageScript), { recursive: true, force: true });
if (shaderCache) rmSync(shaderCache, { recursive: true, force: true });
if (floorBinary) rmSync(path.dirname(floorBinary), { recursive: true, force: true });
