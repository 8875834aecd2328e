// The knowledge and models grids at the smallest window: every tile inside the page, no sideways
// scroll bar, labels that tell the tiles apart, and a picture that loaded on every model tile.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startProgram } from '../harness.js';
import { waitUntil } from '../waitUntil.js';

const DEVICE = `${Date.now().toString(36)}-e2egrids`;
const PROVIDERS = ['OpenAI', 'Kimi', 'DeepSeek', 'Gemini', 'GLM', 'MiniMax', ''];

function seed() {
  const now = new Date().toISOString();
  const items = Array.from({ length: 2000 }, (_, i) => {
    const folder = i % 10 === 0;
    return { id: `k_${i}`, title: folder ? `文件夹 ${i}` : `文档 ${i}`, fileType: folder ? 'folder' : 'txt', createdAt: now, updatedAt: now };
  });
  // The last model was added with an empty form.
  const models = PROVIDERS.map((provider, i) => ({
    id: `model_${i}`,
    name: provider ? `${provider.toLowerCase()}-model` : '',
    provider,
    modelName: provider ? `${provider.toLowerCase()}-model` : '',
    apiKey: 'k',
    baseUrl: '',
    logo: '',
    createdAt: now,
    userId: DEVICE,
  }));
  return {
    'corvane/device_id.json': JSON.stringify({ deviceId: DEVICE, createdAt: Date.now() }),
    [`corvane/user_${DEVICE}/knowledge/index.json`]: JSON.stringify(items),
    [`corvane/user_${DEVICE}/models/models.json`]: JSON.stringify(models),
  };
}

// Where the tiles of a grid stand against its scroll box, and whether the box scrolls sideways.
const LAYOUT = `const [grid, tile, label] = arguments;
  const box = document.querySelector(grid).parentElement;
  const r = box.getBoundingClientRect();
  const inner = { left: r.left + box.clientLeft, right: r.left + box.clientLeft + box.clientWidth };
  const tiles = [...document.querySelectorAll(tile)];
  const labels = label ? [...document.querySelectorAll(label)] : [];
  return {
    sideways: box.scrollWidth > box.clientWidth,
    tiles: tiles.length,
    columns: Number(document.querySelector(grid).dataset.columns),
    cut: tiles.filter((t) => { const b = t.getBoundingClientRect(); return b.left < inner.left - 0.5 || b.right > inner.right + 0.5; }).length,
    cutLabels: labels.filter((l) => l.scrollWidth > l.clientWidth + 1).map((l) => l.textContent),
  };`;

let p;
before(async () => {
  p = await startProgram({ name: 'tile-grids', files: seed() });
  await p.driver.manage().window().setRect({ width: 800, height: 600 });
  await waitUntil('window at 800 × 600', async () => (await p.driver.executeScript('return innerWidth')) === 800);
});
after(async () => {
  await p?.screenshot();
  await p?.stop();
});

const open = async (title) => p.driver.executeScript('arguments[0].click();', await p.waitFor(p.By.css(`[title="${title}"]`)));

test('the knowledge page of 2,000 items at 800 × 600 shows whole tiles with readable labels, no sideways scroll', async () => {
  await open('知识库');
  await p.waitFor(p.By.css('[data-testid="document-item"]'), 15000);
  const grid = ['[data-testid="document-grid"]', '[data-testid="document-item"]', '[data-testid="document-label"]'];
  const first = await waitUntil('grid laid out', async () => {
    const l = await p.driver.executeScript(LAYOUT, ...grid);
    return l.tiles > 0 && l;
  });
  assert.ok(first.columns > 1 && first.columns < 8, `${first.columns} columns`);
  // The end of the folder, where the labels are longest ("文档 1999.txt").
  await p.driver.executeAsyncScript(
    `const done = arguments[0]; const box = document.querySelector('[data-testid="document-grid"]').parentElement;
     box.scrollTop = box.scrollHeight;
     const wait = () => [...document.querySelectorAll('[data-testid="document-label"]')].some((l) => l.textContent === '文档 1999.txt')
       ? requestAnimationFrame(() => requestAnimationFrame(done)) : requestAnimationFrame(wait);
     requestAnimationFrame(wait);`,
  );
  const end = await p.driver.executeScript(LAYOUT, ...grid);
  for (const layout of [first, end]) {
    assert.equal(layout.sideways, false, 'no sideways scroll bar');
    assert.equal(layout.cut, 0, `${layout.cut} of ${layout.tiles} tiles cut off`);
    assert.deepEqual(layout.cutLabels, [], 'labels shown whole');
  }
});

test('the models page at 800 × 600: whole tiles, no sideways scroll, a loaded picture for every provider', async () => {
  await open('市场');
  await p.waitFor(p.By.css('[data-testid="model-item"]'));
  const pictures = await waitUntil('pictures loaded', async () => {
    const all = await p.driver.executeScript(
      `return [...document.querySelectorAll('[data-testid="model-card"] img')].map((i) => ({ src: i.getAttribute('src'), complete: i.complete, width: i.naturalWidth }));`,
    );
    return all.length === PROVIDERS.length && all.every((i) => i.complete) && all;
  });
  assert.deepEqual(
    pictures.filter((i) => !(i.width > 0)),
    [],
    'every model tile shows a picture that loaded',
  );
  assert.deepEqual(pictures.map((i) => i.src), ['/openai.png', '/kimi.png', '/deepseek.png', '/gemini.png', '/glm.png', '/minimax.png', '/model-logo.png']);
  const layout = await p.driver.executeScript(LAYOUT, '[data-testid="model-grid"]', '[data-testid="model-item"]', null);
  assert.equal(layout.sideways, false, 'no sideways scroll bar');
  assert.equal(layout.cut, 0, `${layout.cut} of ${layout.tiles} tiles cut off`);
  assert.ok(layout.columns < 8, `${layout.columns} columns`);
});
