// The knowledge page in the real window: a folder and text documents made through the page menu,
// inside and outside the folder, land where the index says; a reply is saved from its action row.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { startProgram } from '../harness.js';
import { waitUntil } from '../waitUntil.js';
import { answer, startFakeProvider } from '../../frontend/agent/testing/fakeProvider.mjs';

const DEVICE = `${Date.now().toString(36)}-e2eknowl`;
const REPLY = '## 总结\n\n知识库里应当保存这一段回答。';

function seed(providerUrl) {
  const now = new Date().toISOString();
  const dir = `corvane/user_${DEVICE}/models`;
  const model = { id: 'model_main', name: 'main-model', provider: 'DeepSeek', modelName: 'main-model', apiKey: 'sk-e2e-knowledge', baseUrl: providerUrl, logo: '/deepseek.png', createdAt: now, userId: DEVICE };
  return {
    'corvane/device_id.json': JSON.stringify({ deviceId: DEVICE, createdAt: Date.now() }),
    [`${dir}/models.json`]: JSON.stringify([model]),
    [`${dir}/selected_model_id.json`]: 'model_main',
  };
}

test('the knowledge page creates and shows a folder and documents; a reply is saved to it', async () => {
  const provider = await startFakeProvider();
  provider.setHandler(() => answer({ content: REPLY }));
  const p = await startProgram({ name: 'knowledge', files: seed(provider.url) });
  const { driver, dataDir } = p;
  const knowledge = path.join(dataDir, `user_${DEVICE}`, 'knowledge');
  const index = () => {
    try {
      return JSON.parse(readFileSync(path.join(knowledge, 'index.json'), 'utf8'));
    } catch {
      return undefined;
    }
  };
  const click = (el) => driver.executeScript('arguments[0].click();', el);
  const rightClick = (el) =>
    driver.executeScript(
      `const r = arguments[0].getBoundingClientRect();
       arguments[0].dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2,
         clientX: r.left + 40, clientY: r.top + r.height - 40 }));`,
      el,
    );
  const labels = () =>
    driver.executeScript(`return [...document.querySelectorAll('[data-testid="document-label"]')].map((e) => e.textContent);`);
  const menuItem = (label) => p.waitFor(By.xpath(`//*[@role='menuitem'][normalize-space(.)='${label}']`));
  const create = async (entry) => {
    await rightClick(await p.waitFor(By.css('[data-testid="knowledge-manager"]')));
    await driver.actions().move({ origin: await menuItem('新建›') }).perform();
    await click(await menuItem(entry));
  };
  try {
    await click(await p.waitFor(By.css('[title="知识库"]')));
    await p.waitFor(By.css('[data-testid="document-grid"]'));
    assert.deepEqual(await labels(), []);

    await create('文件夹');
    const folder = await waitUntil('folder in the index', () => index()?.find((i) => i.fileType === 'folder'));
    assert.match(folder.title, /^新建文件夹_\d+$/);
    assert.match(folder.id, /^\d+_新建文件夹_\d+$/);
    assert.ok(statSync(path.join(knowledge, folder.id)).isDirectory(), 'the folder has its directory');
    await waitUntil('folder tile', async () => (await labels()).includes(folder.title));

    await create('文本文档');
    const doc = await waitUntil('document in the index', () => index()?.find((i) => i.fileType === 'txt'));
    assert.match(doc.title, /^新建文本文档_\d+$/);
    assert.equal(doc.parentId, undefined);
    assert.equal(readFileSync(path.join(knowledge, `doc_${doc.id}.txt`), 'utf8'), '');
    await waitUntil('both tiles, newest first', async () =>
      JSON.stringify(await labels()) === JSON.stringify([`${doc.title}.txt`, folder.title]));
    assert.equal(index()[0].id, doc.id, 'the newest item stands first in the index');

    // Inside the folder: only its own items, and a document made there lies in its directory.
    const folderTile = await driver.findElement(By.xpath(`//*[@data-testid='document-item'][.//*[normalize-space(.)='${folder.title}']]`));
    await driver.actions().doubleClick(folderTile).perform();
    await p.waitFor(By.css('[data-testid="knowledge-back"]'));
    assert.deepEqual(await labels(), []);
    await create('Word 文档');
    const inner = await waitUntil('document in the folder', () => index()?.find((i) => i.fileType === 'docx'));
    assert.equal(inner.parentId, folder.id);
    assert.equal(readFileSync(path.join(knowledge, folder.id, `doc_${inner.id}.docx`), 'utf8'), '');
    await waitUntil('inner tile', async () => JSON.stringify(await labels()) === JSON.stringify([`${inner.title}.docx`]));
    await click(await driver.findElement(By.css('[data-testid="knowledge-back"]')));
    await waitUntil('top level again', async () => (await labels()).length === 2);
    await p.screenshot('knowledge-page');

    // A reply saved from its action row becomes a top-level text document.
    await click(await driver.findElement(By.css('[title="消息"]')));
    await click(await p.waitFor(By.xpath("//button[contains(., '新建')]")));
    await p.waitFor(By.xpath("//*[@data-testid='chat-item'][contains(., '新对话 1')]"));
    const input = await driver.findElement(By.css('textarea'));
    await driver.wait(() => input.isEnabled(), 5000);
    await input.sendKeys('总结一下', Key.ENTER);
    const heading = await p.waitFor(By.xpath("//h2[normalize-space(.)='总结']"), 20000);
    await driver.actions().move({ origin: heading }).perform();
    const save = await p.waitFor(By.css('[data-testid="message-actions"] [title="保存到知识库"]'));
    const before = Date.now();
    await click(save);
    await p.waitFor(By.css('[data-testid="message-actions"] [title="已保存"]'));
    const saved = await waitUntil('saved reply in the index', () => index()?.find((i) => i.title.startsWith('AI_Response_')));
    assert.match(saved.title, /^AI_Response_\d\d-\d\d, \d\d:\d\d (AM|PM)$/);
    assert.ok(Math.abs(Date.parse(saved.createdAt) - before) < 60000);
    assert.equal(saved.fileType, 'txt');
    assert.equal(saved.parentId, undefined);
    assert.equal(saved.content, REPLY);
    assert.match(saved.id, /^\d+_AI_Response_\d\d_\d\d__\d\d_\d\d_(AM|PM)$/);
    assert.equal(readFileSync(path.join(knowledge, `doc_${saved.id}.txt`), 'utf8'), REPLY);
    assert.equal(index()[0].id, saved.id);
    assert.equal(index().length, 4);
  } catch (err) {
    await p.screenshot('knowledge-failure').catch(() => undefined);
    throw err;
  } finally {
    await p.stop().catch(() => undefined);
    await provider.close();
  }
});
