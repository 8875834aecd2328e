// A conversation of 1,000 stored messages opens with only the rows near the viewport in the page,
// scrolls to its oldest message and back, and still follows a new reply.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key } from 'selenium-webdriver';
import { startProgram } from '../harness.js';
import { waitUntil } from '../waitUntil.js';
import { answer, startFakeProvider } from '../../frontend/agent/testing/fakeProvider.mjs';

const DEVICE = `${Date.now().toString(36)}-e2elong1`;
const CONV = 'conv_1700000000000_long0001';
const COUNT = 1000;

function seed(providerUrl) {
  const start = Date.parse('2026-01-01T00:00:00Z');
  const messages = Array.from({ length: COUNT }, (_, i) => {
    const user = i % 2 === 0;
    const at = new Date(start + i * 1000).toISOString();
    const content = user
      ? `第 ${i} 个问题：如何读取 \`config.yaml\`？`
      : `## 回答 ${i}\n\n- 安装 *PyYAML*\n- 读取文件\n\n\`\`\`python\nimport yaml  # ${i}\n\`\`\`\n`;
    return { id: `msg_${start + i}_${i.toString(36).padStart(7, '0')}`, conversationId: CONV, role: user ? 'user' : 'assistant', content, status: 'sent', isTemp: false, createdAt: at };
  });
  const now = new Date(start).toISOString();
  const base = `corvane/user_${DEVICE}`;
  return {
    'corvane/device_id.json': JSON.stringify({ deviceId: DEVICE, createdAt: start }),
    [`${base}/chat/conversations.json`]: JSON.stringify([{ id: CONV, title: '长会话', messageCount: COUNT, createdAt: now, updatedAt: now }]),
    [`${base}/chat/messages/${CONV}/messages.json`]: JSON.stringify(messages),
    [`${base}/models/models.json`]: JSON.stringify([
      { id: 'model_main', name: 'main-model', provider: 'DeepSeek', modelName: 'main-model', apiKey: 'sk-e2e-long', baseUrl: providerUrl, logo: '', createdAt: now },
    ]),
    [`${base}/models/selected_model_id.json`]: 'model_main',
  };
}

const LIST_STATE = `
  const list = document.querySelector('[data-testid="message-list"]');
  const rows = [...list.querySelectorAll('[data-testid="message-row"]')];
  return { rows: rows.length, first: rows[0]?.textContent ?? '', last: rows[rows.length - 1]?.textContent ?? '',
           fromBottom: list.scrollHeight - list.scrollTop - list.clientHeight, top: list.scrollTop };`;

test('a 1,000-message conversation opens, scrolls to its oldest message and back, and follows a new reply', async () => {
  const provider = await startFakeProvider();
  provider.setHandler(() => ({ ...answer({ content: '新的回复：**完成**。', deltas: 10, chunks: 10 }), delayMs: 20 }));
  const p = await startProgram({ name: 'long-conversation', files: seed(provider.url) });
  const { driver } = p;
  const state = () => driver.executeScript(LIST_STATE);
  try {
    const item = await p.waitFor(By.xpath("//*[@data-testid='chat-item'][contains(., '长会话')]"), 20000);
    await driver.executeScript('arguments[0].click();', item);
    const opened = await waitUntil('the newest rows', async () => {
      const s = await state();
      return s.last.includes('回答 999') && s.fromBottom < 100 ? s : null;
    });
    assert.ok(opened.rows < 100, `rows in the page on opening: ${opened.rows}`);

    // Up to the oldest message, a jump at a time, as a reader dragging the scroll bar would.
    const oldest = await waitUntil('the oldest message', async () => {
      await driver.executeScript(`document.querySelector('[data-testid="message-list"]').scrollTop = 0;`);
      const s = await state();
      return s.first.includes('第 0 个问题') && s.top === 0 ? s : null;
    }, 30000);
    assert.ok(oldest.rows < 100, `rows in the page at the top: ${oldest.rows}`);

    // And back down to the newest.
    await waitUntil('back at the newest message', async () => {
      await driver.executeScript(`const l = document.querySelector('[data-testid="message-list"]'); l.scrollTop = l.scrollHeight;`);
      const s = await state();
      return s.last.includes('回答 999') && s.fromBottom < 100 ? s : null;
    }, 30000);

    // A new exchange is followed to its end.
    const input = await driver.findElement(By.css('textarea'));
    await driver.wait(() => input.isEnabled(), 5000);
    await input.sendKeys('再来一个', Key.ENTER);
    const followed = await waitUntil('the new reply at the bottom', async () => {
      const s = await state();
      const live = await driver.findElements(By.css('[data-testid="live-reply"]'));
      return live.length === 0 && s.last.includes('新的回复：完成。') && s.fromBottom < 100 ? s : null;
    });
    assert.ok(followed.rows < 100, `rows in the page after the reply: ${followed.rows}`);
  } finally {
    await p.screenshot();
    await p.stop();
    await provider.close();
  }
});
