// The models page in the real window: a model added through the form is stored with its key
// protected, selecting it is remembered, and its tile's menu deletes it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { startProgram } from '../harness.js';
import { waitUntil } from '../waitUntil.js';

const KEY = 'sk-models-page-secret-42';

const read = (file) => (existsSync(file) ? readFileSync(file, 'utf8') : undefined);

test('add, select and delete a model on the models page', async () => {
  const p = await startProgram({ name: 'models-page' });
  const { driver, dataDir } = p;
  const click = async (el) => driver.executeScript('arguments[0].click();', el);
  // The driver's context click sends no contextmenu event to the page; send the page's own.
  const rightClick = (el) =>
    driver.executeScript(
      `const r = arguments[0].getBoundingClientRect();
       arguments[0].dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2,
         clientX: r.left + r.width / 2, clientY: r.top + r.height / 2 }));`,
      el,
    );
  try {
    await click(await p.waitFor(By.css('[title="市场"]')));
    const page = await p.waitFor(By.css('[data-testid="model-manager"]'));
    await rightClick(page);
    await click(await p.waitFor(By.xpath("//*[@role='menuitem'][normalize-space(.)='添加模型']")));
    const provider = await p.waitFor(By.id('add-model-provider'));
    await driver.executeScript(
      `const s = arguments[0]; s.value = 'DeepSeek'; s.dispatchEvent(new Event('change', { bubbles: true }));`,
      provider,
    );
    const name = await driver.findElement(By.id('add-model-name'));
    await waitUntil('model list enabled', () => name.isEnabled());
    await driver.executeScript(
      `const s = arguments[0]; s.value = 'deepseek-chat'; s.dispatchEvent(new Event('change', { bubbles: true }));`,
      name,
    );
    await driver.findElement(By.id('add-model-key')).sendKeys(KEY);
    await click(await driver.findElement(By.xpath("//button[normalize-space(.)='添加']")));

    const tile = await p.waitFor(By.css('[data-testid="model-item"]'));
    assert.equal(await tile.getText(), 'deepseek-chat');
    const device = readdirSync(dataDir).find((n) => n.startsWith('user_'));
    const modelsFile = path.join(dataDir, device, 'models', 'models.json');
    const stored = JSON.parse(await waitUntil('models.json', () => read(modelsFile)));
    assert.equal(stored.length, 1);
    assert.equal(stored[0].provider, 'DeepSeek');
    assert.equal(stored[0].baseUrl, 'https://api.deepseek.com');
    assert.ok(!read(modelsFile).includes(KEY), 'the key is not stored in clear text');
    assert.equal((await driver.findElements(By.css('[data-testid="model-selected"]'))).length, 0);

    await click(await tile.findElement(By.css('[data-testid="model-card"]')));
    await p.waitFor(By.css('[data-testid="model-selected"]'));
    const selectedFile = path.join(dataDir, device, 'models', 'selected_model_id.json');
    assert.equal(await waitUntil('selection stored', () => read(selectedFile)), stored[0].id);

    await rightClick(tile);
    assert.equal((await driver.findElements(By.xpath("//*[@role='menuitem'][normalize-space(.)='添加模型']"))).length, 0);
    await click(await p.waitFor(By.xpath("//*[@role='menuitem'][normalize-space(.)='删除']")));
    await waitUntil('tile removed', async () => (await driver.findElements(By.css('[data-testid="model-item"]'))).length === 0);
    await waitUntil('record removed', () => read(modelsFile) === '[]');
    await p.screenshot('models-page');
  } finally {
    await p.stop().catch(() => undefined);
  }
});
