// Opening the knowledge page over a knowledge base of N items (default 2000): time from the click on
// "知识库" until the tiles have painted, against opening the models page in the same program as reference.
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
  const topLevel = items.filter((i) => !i.parentId).length;
  const models = [{ id: 'model_a', name: 'a', provider: 'DeepSeek', modelName: 'deepseek-chat', apiKey: 'k', baseUrl: 'http://127.0.0.1:9', logo: '/deepseek.png', createdAt: new Date(start).toISOString() }];
  return {
    topLevel,
    files: {
      'corvane/device_id.json': JSON.stringify({ deviceId: device, createdAt: start }),
      [`corvane/user_${device}/knowledge/index.json`]: JSON.stringify(items),
      [`corvane/user_${device}/models/models.json`]: JSON.stringify(models),
    },
  };
}

// Click a tool-strip button, then two frames after `expected` elements matching `selector` are in the page.
const OPEN = `const [title, selector, expected, done] = arguments;
  const t0 = performance.now();
  document.querySelector('[title="' + title + '"]').click();
  const wait = () => {
    if (document.querySelectorAll(selector).length >= expected)
      requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - t0)));
    else requestAnimationFrame(wait);
  };
  requestAnimationFrame(wait);`;
const CLOSE = `const [title, done] = arguments;
  document.querySelector('[title="' + title + '"]').click();
  requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 200)));`;

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return { min: +s[0].toFixed(1), median: +s[Math.floor(s.length / 2)].toFixed(1), max: +s[s.length - 1].toFixed(1) };
};

const { topLevel, files } = seed(total);
const p = await startProgram({ name: 'bench-knowledge-page', files });
try {
  await p.waitFor(p.By.css('[title="知识库"]'), 20000);
  await new Promise((r) => setTimeout(r, 2000));
  const page = [];
  const models = [];
  for (let i = 0; i < runs + 1; i++) {
    const a = await p.driver.executeAsyncScript(OPEN, '知识库', '[data-testid="document-item"]', topLevel);
    await p.driver.executeAsyncScript(CLOSE, '知识库');
    const b = await p.driver.executeAsyncScript(OPEN, '市场', '[data-testid="model-item"]', 1);
    await p.driver.executeAsyncScript(CLOSE, '市场');
    if (i > 0) {
      // the first round warms the page's code paths
      page.push(a);
      models.push(b);
    }
  }
  const k = stats(page);
  const m = stats(models);
  console.log(JSON.stringify({ items: total, tilesShown: topLevel, runs, knowledgePageMs: k, modelsPageMs: m, ratioOfMedians: +(k.median / m.median).toFixed(1) }));
} finally {
  await p.stop();
}
