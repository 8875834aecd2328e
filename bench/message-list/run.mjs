// Opening a stored conversation of N messages (Markdown and code) in the real program, against
// references taken in the same run, in turn:
//   floor  - a bare page in a WebKitGTK web view of the same size (floor.c): idle memory of its process tree
//   empty  - the program with an empty conversation open: idle memory of its process tree
//   long   - then, in the same start, the N-message conversation: first rows in the document and first
//            paint on its first open (cold) and on opening it again (warm), idle memory of the process
//            tree (open, and after scrolling to its oldest row and back), and, as the floor of the first
//            paint, a bare load_data and parse of the same message file in the same page.
// Memory is RSS, PSS and USS summed over the program's process and all its descendants (web and network
// processes), taken after the page has been idle a while.
// Usage: node run.mjs [N]   (default 1000; needs a display)
//   CORVANE_BIN           the program measured ("after")
//   BENCH_BASELINE_BIN    optional second program measured in turn with it ("before")
//   BENCH_RUNS            repetitions (default 3); figures are min/median/max over them
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startProgram } from '../../e2e/harness.js';
import { buildFloor } from './buildFloor.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const count = Number(process.argv[2] ?? 1000);
const runs = Number(process.env.BENCH_RUNS ?? 3);
const IDLE_MS = 4000;
const DEVICE = 'bench-device1';
const LONG = 'conv_1700000000000_bench00';
const EMPTY = 'conv_1700000000001_empty00';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const programs = [['after', process.env.CORVANE_BIN ?? path.resolve(here, '../../build/corvane')]];
if (process.env.BENCH_BASELINE_BIN) programs.unshift(['before', path.resolve(process.env.BENCH_BASELINE_BIN)]);

function seed(n) {
  const start = Date.parse('2026-01-01T00:00:00Z');
  const conv = { id: LONG, title: '基准会话', messageCount: n, createdAt: new Date(start).toISOString(), updatedAt: new Date(start).toISOString() };
  const messages = [];
  for (let i = 0; i < n; i++) {
    const at = new Date(start + i * 1000).toISOString();
    const user = i % 2 === 0;
    const content = user
      ? `第 ${i} 个问题：如何用 **Python** 读取 \`config.yaml\`？`
      : `## 回答 ${i}\n\n可以这样做：\n\n- 安装 *PyYAML*\n- 读取文件\n\n\`\`\`python\nimport yaml\n\nwith open("config.yaml") as f:\n    data = yaml.safe_load(f)  # ${i}\nprint(data["name"])\n\`\`\`\n\n| 键 | 值 |\n|---|---|\n| name | demo |\n`;
    messages.push({ id: `msg_${i}`, conversationId: conv.id, role: user ? 'user' : 'assistant', content, status: 'sent', isTemp: false, createdAt: at });
  }
  return {
    'corvane/device_id.json': JSON.stringify({ deviceId: DEVICE, createdAt: start }),
    [`corvane/user_${DEVICE}/chat/conversations.json`]: JSON.stringify([conv, { ...conv, id: EMPTY, title: '空会话', messageCount: 0 }]),
    [`corvane/user_${DEVICE}/chat/messages/${LONG}/messages.json`]: JSON.stringify(messages),
  };
}

function parentOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return -1;
  }
}

function readProc(pid, file) {
  try {
    return readFileSync(`/proc/${pid}/${file}`, 'utf8');
  } catch {
    return '';
  }
}

/** `root` and every process below it. */
function tree(root) {
  const pids = readdirSync('/proc').filter((n) => /^\d+$/.test(n)).map(Number);
  const parents = new Map(pids.map((p) => [p, parentOf(p)]));
  const out = [root];
  for (let i = 0; i < out.length; i++) for (const [p, pp] of parents) if (pp === out[i]) out.push(p);
  return out;
}

/** RSS, PSS, USS and private dirty memory in MiB of a process tree, and the private dirty memory of each
 *  of its processes by name. USS and PSS move when other programs map the same libraries; private dirty memory does not. */
function treeMemory(root) {
  const sum = { rss: 0, pss: 0, uss: 0, dirty: 0, byProcess: {} };
  for (const pid of tree(root)) {
    const rollup = readProc(pid, 'smaps_rollup');
    const field = (k) => Number(new RegExp(`^${k}:\\s+(\\d+)`, 'm').exec(rollup)?.[1] ?? 0);
    const uss = field('Private_Clean') + field('Private_Dirty');
    sum.rss += field('Rss');
    sum.pss += field('Pss');
    sum.uss += uss;
    sum.dirty += field('Private_Dirty');
    const name = readProc(pid, 'comm').trim();
    sum.byProcess[name] = Math.round((sum.byProcess[name] ?? 0) + field('Private_Dirty') / 1024);
  }
  return { ...sum, rss: sum.rss / 1024, pss: sum.pss / 1024, uss: sum.uss / 1024, dirty: sum.dirty / 1024 };
}

/** The program's own process: the one started with this data folder. */
function programPid(dataHome) {
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name) || readProc(name, 'comm').trim() !== 'corvane') continue;
    if (readProc(name, 'environ').split('\0').includes(`XDG_DATA_HOME=${dataHome}`)) return Number(name);
  }
  throw new Error(`no program process for ${dataHome}`);
}

let floorBinary;

async function measureFloor() {
  floorBinary ??= buildFloor();
  const child = spawn(floorBinary, [], { env: { ...process.env, NO_AT_BRIDGE: '1', MESA_SHADER_CACHE_DISABLE: 'true' }, stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('the floor page did not load')), 20000);
      child.stdout.on('data', (d) => {
        if (String(d).includes('loaded')) {
          clearTimeout(timer);
          resolve();
        }
      });
      child.once('exit', (code) => reject(new Error(`the floor program exited (${code})`)));
    });
    await sleep(IDLE_MS);
    return treeMemory(child.pid);
  } finally {
    const exited = new Promise((r) => child.once('exit', r));
    child.kill('SIGTERM');
    await Promise.race([exited, sleep(5000)]);
  }
}

// Click the conversation called `title`. inDocument = its first rows are in the document (the page's
// own work: reading, parsing, rendering, layout); first paint = two frames after the list also shows
// its newest row (a list still at its top shows no row yet).
const OPEN = `
const [title, done] = arguments;
const row = [...document.querySelectorAll('[data-testid="chat-item"]')].find((r) => r.textContent === title);
let inDocument = 0;
const seen = new MutationObserver(() => {
  if (document.querySelector('[data-testid="message-row"]')) {
    inDocument = performance.now() - t0;
    seen.disconnect();
  }
});
seen.observe(document.body, { childList: true, subtree: true });
const t0 = performance.now();
row.click();
const painted = (next) => requestAnimationFrame(() => requestAnimationFrame(() => next(performance.now() - t0)));
const list = document.querySelector('[data-testid="message-list"]');
const wait = () => {
  if (inDocument && list.scrollHeight - list.scrollTop - list.clientHeight < 100) painted((ms) => done({
    ms, inDocument, rows: document.querySelectorAll('[data-testid="message-row"]').length, elements: document.getElementsByTagName('*').length,
  }));
  else requestAnimationFrame(wait);
};
requestAnimationFrame(wait);`;

// To the oldest row and back to the newest, a jump at a time as a reader dragging the scroll bar would.
const SCROLL_THROUGH = `
const done = arguments[0];
const list = document.querySelector('[data-testid="message-list"]');
const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const rows = () => [...list.querySelectorAll('[data-testid="message-row"]')];
(async () => {
  const until = Date.now() + 60000;
  while (Date.now() < until && !(list.scrollTop === 0 && rows()[0]?.textContent.includes('第 0 个问题'))) { list.scrollTop = 0; await frame(); }
  while (Date.now() < until && list.scrollHeight - list.scrollTop - list.clientHeight > 100) { list.scrollTop = list.scrollHeight; await frame(); }
  done(Date.now() < until);
})();`;

const SELECT = `[...document.querySelectorAll('[data-testid="chat-item"]')].find((r) => r.textContent === arguments[0]).click();`;

// The floor under the first paint: the same file read across the bridge and parsed, in the same page.
const BARE_LOAD = `
const [key, done] = arguments;
(async () => {
  const times = [];
  for (let i = 0; i < 3; i++) {
    const t0 = performance.now();
    const text = await window.__CORVANE_INTERNALS__.invoke('load_data', { key });
    JSON.parse(text);
    times.push(performance.now() - t0);
  }
  done(times.sort((a, b) => a - b)[1]);
})().catch((e) => done(-1));`;

// One start of the program: the empty conversation first, then the long one (its first open after
// the start, cold), then the empty one again and the long one warm.
async function measureProgram(binary, files) {
  const p = await startProgram({ binary, name: 'bench-message-list', files });
  try {
    await p.driver.manage().setTimeouts({ script: 90000 });
    await p.waitFor(p.By.xpath('//*[@data-testid="chat-item"]'), 20000);
    // Let the start-up sequence finish first: this measures the list, not the start.
    await sleep(2000);
    const pid = programPid(p.dataHome);
    await p.driver.executeScript(SELECT, '空会话');
    await sleep(IDLE_MS);
    const empty = treeMemory(pid);
    const cold = await p.driver.executeAsyncScript(OPEN, '基准会话');
    await sleep(IDLE_MS);
    const memory = treeMemory(pid);
    if (!(await p.driver.executeAsyncScript(SCROLL_THROUGH))) throw new Error('could not scroll through the conversation');
    await sleep(IDLE_MS);
    const scrolled = treeMemory(pid);
    await p.driver.executeScript(SELECT, '空会话');
    await sleep(1000);
    const warm = await p.driver.executeAsyncScript(OPEN, '基准会话');
    await sleep(500);
    const bareLoad = await p.driver.executeAsyncScript(BARE_LOAD, `user_${DEVICE}/chat/messages/${LONG}/messages.json`);
    return { cold, warm, bareLoad, memory, scrolled, empty };
  } finally {
    await p.stop();
  }
}

const sorted = (xs) => [...xs].sort((a, b) => a - b);
const stats = (xs, digits = 2) => {
  const s = sorted(xs);
  const r = (x) => +x.toFixed(digits);
  return { min: r(s[0]), median: r(s[Math.floor(s.length / 2)]), max: r(s[s.length - 1]) };
};

const files = seed(count);
const samples = Object.fromEntries(programs.map(([name]) => [name, []]));
for (let run = 0; run < runs; run++) {
  const floor = await measureFloor();
  for (const [name, binary] of programs) {
    const long = await measureProgram(binary, files);
    samples[name].push({ floor, ...long });
    console.error(`run ${run + 1}/${runs} ${name}: cold ${Math.round(long.cold.inDocument)}/${Math.round(long.cold.ms)} ms, ` +
      `warm ${Math.round(long.warm.inDocument)}/${Math.round(long.warm.ms)} ms (in the document/painted), ` +
      `USS ${Math.round(long.memory.uss)} (after a scroll through ${Math.round(long.scrolled.uss)}) / empty ${Math.round(long.empty.uss)} / floor ${Math.round(floor.uss)} MiB; ` +
      `private dirty by process: long ${JSON.stringify(long.memory.byProcess)} scrolled ${JSON.stringify(long.scrolled.byProcess)} empty ${JSON.stringify(long.empty.byProcess)}`);
  }
}

for (const [name] of programs) {
  const s = samples[name];
  const ratios = (kind, open = 'memory') =>
    Object.fromEntries(['rss', 'pss', 'uss', 'dirty'].map((m) => [m, stats(s.map((x) => x[open][m] / x[kind][m]))]));
  console.log(JSON.stringify({
    program: name,
    messages: count,
    coldInDocumentMs: stats(s.map((x) => x.cold.inDocument), 0),
    coldFirstPaintMs: stats(s.map((x) => x.cold.ms), 0),
    warmInDocumentMs: stats(s.map((x) => x.warm.inDocument), 0),
    warmFirstPaintMs: stats(s.map((x) => x.warm.ms), 0),
    bareLoadParseMs: stats(s.map((x) => x.bareLoad), 1),
    coldInDocumentVsBareLoad: stats(s.map((x) => x.cold.inDocument / x.bareLoad)),
    coldVsBareLoad: stats(s.map((x) => x.cold.ms / x.bareLoad)),
    warmVsBareLoad: stats(s.map((x) => x.warm.ms / x.bareLoad)),
    memoryMiB: Object.fromEntries(['rss', 'pss', 'uss', 'dirty'].map((m) => [m, {
      long: stats(s.map((x) => x.memory[m]), 0), scrolledThrough: stats(s.map((x) => x.scrolled[m]), 0), empty: stats(s.map((x) => x.empty[m]), 0), floor: stats(s.map((x) => x.floor[m]), 0),
    }])),
    longVsEmpty: ratios('empty'),
    longVsFloor: ratios('floor'),
    scrolledThroughVsEmpty: ratios('empty', 'scrolled'),
    rowsInPage: s[0].cold.rows,
    elementsInPage: s[0].cold.elements,
  }));
}
if (floorBinary) rmSync(path.dirname(floorBinary), { recursive: true, force: true });
