// Opening a stored conversation of N messages (Markdown and code): time until the list has painted,
// and the memory of the web process. Usage: node run.mjs [counts...]   (default 100 1000; needs a display)
import { readFileSync, readdirSync } from 'node:fs';
import { startProgram } from '../../e2e/harness.js';

const counts = process.argv.slice(2).map(Number).filter((n) => n > 0);
if (counts.length === 0) counts.push(100, 1000);
const runs = Number(process.env.BENCH_RUNS ?? 3);

function seed(n) {
  const device = 'bench-device1';
  const start = Date.parse('2026-01-01T00:00:00Z');
  const conv = { id: 'conv_1700000000000_bench00', title: '基准会话', messageCount: n, createdAt: new Date(start).toISOString(), updatedAt: new Date(start).toISOString() };
  const messages = [];
  for (let i = 0; i < n; i++) {
    const at = new Date(start + i * 1000).toISOString();
    const user = i % 2 === 0;
    const content = user
      ? `第 ${i} 个问题：如何用 **Python** 读取 \`config.yaml\`？`
      : `## 回答 ${i}\n\n可以这样做：\n\n- 安装 *PyYAML*\n- 读取文件\n\n\`\`\`python\nimport yaml\n\nwith open("config.yaml") as f:\n    data = yaml.safe_load(f)  # ${i}\nprint(data["name"])\n\`\`\`\n\n| 键 | 值 |\n|---|---|\n| name | demo |\n`;
    messages.push({ id: `msg_${i}`, conversationId: conv.id, role: user ? 'user' : 'assistant', content, status: 'sent', isTemp: false, createdAt: at });
  }
  const groups = n; // alternating roles: one row per message
  return {
    groups,
    files: {
      'corvane/device_id.json': JSON.stringify({ deviceId: device, createdAt: start }),
      // A second, empty conversation to switch away to before opening the long one again.
      [`corvane/user_${device}/chat/conversations.json`]: JSON.stringify([conv, { ...conv, id: 'conv_1700000000001_empty00', title: '空会话', messageCount: 0 }]),
      [`corvane/user_${device}/chat/messages/${conv.id}/messages.json`]: JSON.stringify(messages),
    },
  };
}

function children(pid) {
  const out = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) out.push(Number(name));
    } catch {
      // gone
    }
  }
  return out;
}

function comm(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
}

/** The web processes of the program whose data folder is `dataHome`. */
function webProcesses(dataHome) {
  const found = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const pid = Number(name);
    if (comm(pid) !== 'corvane') continue;
    let env = '';
    try {
      env = readFileSync(`/proc/${pid}/environ`, 'utf8');
    } catch {
      continue;
    }
    if (!env.split('\0').includes(`XDG_DATA_HOME=${dataHome}`)) continue;
    for (const child of children(pid)) if (comm(child).startsWith('WebKitWebProces')) found.push(child);
  }
  return found;
}

function memoryKiB(pid) {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const field = (k) => Number(new RegExp(`^${k}:\\s+(\\d+)`, 'm').exec(rollup)?.[1] ?? 0);
  return { rss: field('Rss'), pss: field('Pss') };
}

async function once(n) {
  const { groups, files } = seed(n);
  const p = await startProgram({ name: `bench-message-list-${n}`, files });
  try {
    await p.waitFor(p.By.xpath('//*[@data-testid="chat-item"]'), 20000);
    // Let the start-up sequence finish first: this measures the list, not the start.
    await new Promise((r) => setTimeout(r, 2000));
    // Click in the page; first paint = two frames after the first rows are in the document,
    // full = two frames after every row is.
    const measure = () =>
      p.driver.executeAsyncScript(
      `const [expected, done] = arguments;
       const row = [...document.querySelectorAll('[data-testid="chat-item"]')].find((r) => r.textContent === '基准会话');
       const out = {};
       const t0 = performance.now();
       row.click();
       const painted = (key, next) => requestAnimationFrame(() => requestAnimationFrame(() => {
         out[key] = performance.now() - t0; next();
       }));
       // A windowed list never holds every row: "full" is then its first complete window.
       const waitAll = () => {
         if (document.querySelectorAll('[data-testid="message-row"]').length >= expected || document.querySelector('[data-spacer]'))
           painted('full', () => { out.rows = document.querySelectorAll('[data-testid="message-row"]').length; out.elements = document.getElementsByTagName('*').length; done(out); });
         else requestAnimationFrame(waitAll);
       };
       const waitFirst = () => {
         if (document.querySelector('[data-testid="message-row"]')) painted('first', waitAll);
         else requestAnimationFrame(waitFirst);
       };
       requestAnimationFrame(waitFirst);`,
      groups,
    );
    const t = await measure();
    await new Promise((r) => setTimeout(r, 1500));
    // Warm: the same conversation again after showing the empty one.
    await p.driver.executeScript(
      `[...document.querySelectorAll('[data-testid="chat-item"]')].find((r) => r.textContent === '空会话').click();`,
    );
    await new Promise((r) => setTimeout(r, 1000));
    const warm = await measure();
    await new Promise((r) => setTimeout(r, 1500));
    const highlighted = await p.driver.executeScript('return document.querySelectorAll("pre code.hljs").length');
    const mem = webProcesses(p.dataHome).map(memoryKiB);
    return { ms: t.first, full: t.full, warm: warm.first, rows: t.rows, elements: t.elements, highlighted, rssMiB: mem.reduce((a, m) => a + m.rss, 0) / 1024, pssMiB: mem.reduce((a, m) => a + m.pss, 0) / 1024 };
  } finally {
    await p.stop();
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const results = [];
for (const n of counts) {
  const samples = [];
  for (let i = 0; i < runs; i++) samples.push(await once(n));
  const r = {
    messages: n,
    firstPaintMs: Math.round(median(samples.map((s) => s.ms))),
    allRowsMs: Math.round(median(samples.map((s) => s.full))),
    warmFirstPaintMs: Math.round(median(samples.map((s) => s.warm))),
    webProcessRssMiB: Math.round(median(samples.map((s) => s.rssMiB))),
    webProcessPssMiB: Math.round(median(samples.map((s) => s.pssMiB))),
    highlightedBlocks: samples[0].highlighted,
    rowsInPage: samples[0].rows,
    elementsInPage: samples[0].elements,
    samplesMs: samples.map((s) => Math.round(s.ms)),
  };
  results.push(r);
  console.log(JSON.stringify(r));
}
if (results.length >= 2) {
  const [a, b] = [results[0], results[results.length - 1]];
  const ratio = b.firstPaintMs / Math.max(1, a.firstPaintMs);
  console.log(`first paint ×${ratio.toFixed(1)} for ×${(b.messages / a.messages).toFixed(0)} messages`);
}
