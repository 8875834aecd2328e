// Opening the knowledge page over a knowledge base of N items (default 2000): time from the click on
// "知识库" until its first screen of tiles has painted, against opening the models page in the same program.
// Usage: node run.mjs [items]   (needs a display; BENCH_RUNS rounds, default 15)
import { startProgram } from '../../e2e/harness.js';

const total = Number(process.argv[2] ?? 2000);
const runs = Number(process.env.BENCH_RUNS ?? 15);
const device = 'bench-knowledge1';

/** A tenth of the items are folders; nine tenths of them stand at the top level, the rest in the first folder. */
function seed(n) {
  const start = Date.parse('2026-01-01T00:00:00Z');
  const items = [];
  const nested = Math.floor(n / 10);
  const body = '这是一段知识库文档的正文，用来让索引的大小接近真实使用。'.repeat(8);
  for (let i = 0; i < n; i++) {
    const at = new Date(start + i * 1000).toISOString();
    const folder = i % 10 === 0;
    const title = folder ? `文件夹 ${i}` : `文档 ${i}`;
    const item = { id: `${start + i}_${folder ? '文件夹' : '文档'}_${i}`, title, createdAt: at, updatedAt: at, fileType: folder ? 'folder' : 'txt' };
    if (!folder) item.content = body;
    items.push(item);
  }
  const parent = items.find((i) => i.fileType === 'folder');
  for (const item of items.slice(n - nested)) if (item !== parent) item.parentId = parent.id;
  items.reverse(); // newest first
  const top = items.filter((i) => !i.parentId);
  const topLevel = top.length;
  const last = top[top.length - 1];
  const lastLabel = last.fileType === 'folder' ? last.title : `${last.title}.txt`;
  const models = [{ id: 'model_a', name: 'a', provider: 'DeepSeek', modelName: 'deepseek-chat', apiKey: 'k', baseUrl: 'http://127.0.0.1:9', logo: '/deepseek.png', createdAt: new Date(start).toISOString() }];
  return {
    topLevel,
    lastLabel,
    files: {
      'corvane/device_id.json': JSON.stringify({ deviceId: device, createdAt: start }),
      [`corvane/user_${device}/knowledge/index.json`]: JSON.stringify(items),
      [`corvane/user_${device}/models/models.json`]: JSON.stringify(models),
    },
  };
}

// Click a tool-strip button; two frames after the first element matching `selector` is in the page,
// the page has painted its first screen.
const OPEN = `const [title, selector, done] = arguments;
  const t0 = performance.now();
  document.querySelector('[title="' + title + '"]').click();
  const wait = () => {
    if (document.querySelector(selector)) requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - t0)));
    else requestAnimationFrame(wait);
  };
  requestAnimationFrame(wait);`;
// Scroll the open page to its end; two frames after the last tile is in the page.
const TO_END = `const [label, done] = arguments;
  const scroller = document.querySelector('[data-testid="document-grid"]').parentElement;
  const t0 = performance.now();
  scroller.scrollTop = scroller.scrollHeight;
  const last = () => [...document.querySelectorAll('[data-testid="document-label"]')].some((e) => e.textContent === label);
  const wait = () => {
    if (last()) requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - t0)));
    else requestAnimationFrame(wait);
  };
  requestAnimationFrame(wait);`;
// Back to the chat through the messages button (a second click on a page's own button folds the sidebar).
const CLOSE = `const [title, done] = arguments;
  document.querySelector('[title="' + title + '"]').click();
  requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 200)));`;

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return { min: +s[0].toFixed(1), median: +s[Math.floor(s.length / 2)].toFixed(1), max: +s[s.length - 1].toFixed(1) };
};

const { topLevel, lastLabel, files } = seed(total);
const p = await startProgram({ name: 'bench-knowledge-page', files });
try {
  await p.waitFor(p.By.css('[title="知识库"]'), 20000);
  await new Promise((r) => setTimeout(r, 2000));
  const page = [];
  const models = [];
  const inPage = [];
  for (let i = 0; i < runs + 1; i++) {
    const a = await p.driver.executeAsyncScript(OPEN, '知识库', '[data-testid="document-item"]');
    const end = await p.driver.executeAsyncScript(TO_END, lastLabel);
    await p.driver.executeAsyncScript(CLOSE, '消息');
    const b = await p.driver.executeAsyncScript(OPEN, '市场', '[data-testid="model-item"]');
    await p.driver.executeAsyncScript(CLOSE, '消息');
    if (i > 0) {
      // the first round warms the page's code paths
      page.push(a);
      inPage.push(end);
      models.push(b);
    }
  }
  // Part of the page's time: reading and parsing the index through the host.
  const reads = [];
  for (let i = 0; i < runs; i++) {
    reads.push(
      await p.driver.executeAsyncScript(
        `const done = arguments[1]; const t0 = performance.now();
         window.__CORVANE_INTERNALS__.invoke('load_data', { key: arguments[0] })
           .then((text) => { JSON.parse(text); done(performance.now() - t0); });`,
        `user_${device}/knowledge/index.json`,
      ),
    );
  }
  const k = stats(page);
  const m = stats(models);
  console.log(JSON.stringify({ items: total, tilesShown: topLevel, runs, knowledgePageMs: k, scrollToLastTileMs: stats(inPage), modelsPageMs: m, indexReadMs: stats(reads), ratioOfMedians: +(k.median / m.median).toFixed(1) }));
} finally {
  await p.stop();
}
