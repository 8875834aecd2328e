// Opening the knowledge page over a knowledge base of N items (default 2000): time from the click on
// "知识库" until its first screen of tiles has painted, and the frame times while its grid scrolls; the
// reference in the same run is a bare page of the same tiles (static markup, no framework), with and
// without the icons' shadow, opened and scrolled the same way.
// Usage: node run.mjs [items]   (needs a display; BENCH_RUNS rounds, default 15; BENCH_SCROLL_MS, default 2000)
import { startProgram } from '../../e2e/harness.js';

const total = Number(process.argv[2] ?? 2000);
const runs = Number(process.env.BENCH_RUNS ?? 15);
const scrollMs = Number(process.env.BENCH_SCROLL_MS ?? 2000);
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

// Scroll the grid's scroll box (or the bare page's, target 'bare') by `step` px every frame for `ms`; the
// gaps between the frames' timestamps are the frame times.
const SCROLL_FRAMES = `const [target, ms, step, done] = arguments;
  const scroller = target === 'bare' ? window.__bare : document.querySelector(target).parentElement;
  scroller.scrollTop = 0;
  const stamps = [];
  const tick = (t) => {
    stamps.push(t);
    if (t - stamps[0] >= ms) {
      done(stamps.slice(1).map((x, i) => x - stamps[i]));
      return;
    }
    scroller.scrollTop += step;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(() => requestAnimationFrame(tick));`;
// The bare page: the tiles' own markup (a txt page icon or a folder, label below, in as many columns as
// the page shows), written
// straight into a box over the page's content area; `shadow` keeps the icons' drop shadow. Answers the
// time until it has painted (two frames), and leaves the box in the page as window.__bare.
const BARE_PAGE = `const [rect, n, columns, shadow, done] = arguments;
  const filter = shadow ? ' style="filter: drop-shadow(0px 1px 1px rgba(0, 0, 0, 0.15));"' : '';
  const txt = '<svg width="65" height="65" viewBox="0 0 32 40"' + filter + '><polygon points="4,1 20,1 28,9 28,39 4,39" fill="#ffffff" stroke="#E0E0E0" stroke-width="1"></polygon><polygon points="20,1 20,9 28,9" fill="#E8E8E8"></polygon><text x="16" y="29" text-anchor="middle" font-family="Arial, sans-serif" font-weight="bold" font-size="10" fill="#5C6BC0">TXT</text></svg>';
  const folder = '<svg width="65" height="65" viewBox="0 0 24 24"' + filter + '><path d="M10 4H4a2 2 0 0 0-2 2v12a2 2 0 0 0 2 2h16a2 2 0 0 0 2-2V8a2 2 0 0 0-2-2h-8z" fill="#FFC107"></path></svg>';
  let tiles = '';
  for (let i = 0; i < n; i++) {
    const isFolder = i % 10 === 0;
    tiles += '<div style="display: flex; flex-direction: column; align-items: center; width: 100%; min-width: 60px; max-width: 80px; gap: 4px; cursor: default;">'
      + '<div style="position: relative; display: flex; align-items: center; justify-content: center; font-size: 50px; margin-top: 8px;">' + (isFolder ? folder : txt) + '</div>'
      + '<div style="font-size: 11px; font-weight: 500; color: #757575; text-align: center; width: 100%; white-space: nowrap; overflow: hidden; text-overflow: ellipsis;">' + (isFolder ? '文件夹 ' + i : '文档 ' + i + '.txt') + '</div></div>';
  }
  window.__bare?.remove();
  const box = document.createElement('div');
  box.style.cssText = 'position: fixed; z-index: 5000; background: #fff; overflow: auto; padding: 30px 20px 20px; box-sizing: border-box; left: ' + rect.left + 'px; top: ' + rect.top + 'px; width: ' + rect.width + 'px; height: ' + rect.height + 'px;';
  const t0 = performance.now();
  box.innerHTML = '<div style="display: grid; grid-template-columns: repeat(' + columns + ', 1fr); gap: 12px;">' + tiles + '</div>';
  document.body.appendChild(box);
  window.__bare = box;
  requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - t0)));`;
const BARE_REMOVE = `window.__bare?.remove(); window.__bare = null;`;
const CONTENT_RECT = `const r = document.querySelector('[data-testid="document-grid"]').parentElement.getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height };`;
// How many tiles the first screen shows, in how many columns (8 where the grid does not say).
const FIRST_SCREEN = `const grid = document.querySelector('[data-testid="document-grid"]');
  const box = grid.parentElement.getBoundingClientRect();
  const tiles = [...document.querySelectorAll('[data-testid="document-item"]')].filter((t) => t.getBoundingClientRect().top < box.bottom).length;
  return { tiles, columns: Number(grid.dataset.columns ?? 8) };`;

const pct = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};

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
  const bare = [];
  const bareShadow = [];
  const frames = { page: { p50: [], max: [] }, bare: { p50: [], max: [] } };
  let first = { tiles: 0, columns: 8 };
  for (let i = 0; i < runs + 1; i++) {
    const a = await p.driver.executeAsyncScript(OPEN, '知识库', '[data-testid="document-item"]');
    if (i === 0) first = await p.driver.executeScript(FIRST_SCREEN);
    const end = await p.driver.executeAsyncScript(TO_END, lastLabel);
    const scroll = await p.driver.executeAsyncScript(SCROLL_FRAMES, '[data-testid="document-grid"]', scrollMs, 40);
    const rect = await p.driver.executeScript(CONTENT_RECT);
    await p.driver.executeAsyncScript(CLOSE, '消息');
    const b = await p.driver.executeAsyncScript(OPEN, '市场', '[data-testid="model-item"]');
    await p.driver.executeAsyncScript(CLOSE, '消息');
    const withShadow = await p.driver.executeAsyncScript(BARE_PAGE, rect, first.tiles, first.columns, true);
    await p.driver.executeScript(BARE_REMOVE);
    const c = await p.driver.executeAsyncScript(BARE_PAGE, rect, first.tiles, first.columns, false);
    await p.driver.executeScript(BARE_REMOVE);
    await p.driver.executeAsyncScript(BARE_PAGE, rect, topLevel, first.columns, false);
    const bareScroll = await p.driver.executeAsyncScript(SCROLL_FRAMES, 'bare', scrollMs, 40);
    await p.driver.executeScript(BARE_REMOVE);
    if (i > 0) {
      // the first round warms the page's code paths
      page.push(a);
      inPage.push(end);
      models.push(b);
      bare.push(c);
      bareShadow.push(withShadow);
      frames.page.p50.push(pct(scroll, 0.5));
      frames.page.max.push(Math.max(...scroll));
      frames.bare.p50.push(pct(bareScroll, 0.5));
      frames.bare.max.push(Math.max(...bareScroll));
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
  const r = stats(bare);
  // Ratios round by round: each round's page figure over the same round's bare page.
  const ratio = (xs, ys) => stats(xs.map((x, j) => x / ys[j]));
  console.log(
    JSON.stringify({
      items: total,
      tilesShown: topLevel,
      firstScreenTiles: first.tiles,
      columns: first.columns,
      runs,
      knowledgePageMs: k,
      bareFirstScreenMs: r,
      bareFirstScreenWithShadowMs: stats(bareShadow),
      modelsPageMs: m,
      scrollToLastTileMs: stats(inPage),
      indexReadMs: stats(reads),
      scrollFrameP50Ms: stats(frames.page.p50),
      scrollFrameMaxMs: stats(frames.page.max),
      bareScrollFrameP50Ms: stats(frames.bare.p50),
      bareScrollFrameMaxMs: stats(frames.bare.max),
      firstScreenOverBare: ratio(page, bare),
      modelsPageOverBare: ratio(models, bare),
      scrollP50OverBare: ratio(frames.page.p50, frames.bare.p50),
      scrollMaxOverBare: ratio(frames.page.max, frames.bare.max),
    }),
  );
} finally {
  await p.stop();
}
