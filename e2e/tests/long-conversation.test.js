// A conversation of 1,000 stored messages opens with only the rows near the viewport in the page,
// scrolls to its oldest message and back, and still follows a new reply; a long streamed reply is
// laid out where the reader sees it as it will be once complete.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key } from 'selenium-webdriver';
import { startProgram } from '../harness.js';
import { waitUntil } from '../waitUntil.js';
import { newConversationInput } from '../chat.js';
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

// Every kind of top-level part, many times over: far more than the window shows.
const LONG_REPLY = Array.from({ length: 60 }, (_, i) =>
  [
    `## 第 ${i} 节`,
    `正文带 **粗体**、\`行内代码\` 与 [链接](https://example.org/${i})，长一点的句子会换行。`.repeat(1 + (i % 3)),
    '```js\nconst n = ' + i + ';\n```',
    '- 紧凑一\n- 紧凑二',
    '1. 松散一\n\n2. 松散二',
    '> 引用里的段落\n>\n> 第二段',
    '| 甲 | 乙 |\n|---|---|\n| 1 | 2 |',
    '### 小节',
    '---',
  ].join('\n\n'),
).join('\n\n');

// Offsets within the reply of its top-level parts wholly in view, by index: the live reply's (null
// until it reaches past the bottom of the list), or the stored one's once every part is laid out.
const MEASURE = `(live) => {
  const list = document.querySelector('[data-testid="message-list"]').getBoundingClientRect();
  const rows = document.querySelectorAll('[data-testid="message-row"][data-role="assistant"]');
  const body = live ? document.querySelector('[data-testid="live-reply"] .markdown-body')
    : !document.querySelector('[data-testid="live-reply"]') && rows[rows.length - 1]?.querySelector('.markdown-body');
  if (!body) return null;
  const parts = [...body.children];
  if (live ? body.getBoundingClientRect().bottom < list.bottom + 100 : !parts.every((e) => e.hasAttribute('data-laid'))) return null;
  const top = body.getBoundingClientRect().top;
  return parts.flatMap((e, i) => {
    const r = e.getBoundingClientRect();
    return r.top >= list.top && r.bottom <= list.bottom ? [[i, e.tagName, Math.round(r.top - top), Math.round(r.height)]] : [];
  });
}`;
// A layout forced by the test right after a commit can come before the engine has found which new
// parts are in view, and give those their estimated height, which no frame shows: the parts count as
// shown only when a measure two frames later agrees.
const PARTS = `
  const [live, done] = arguments;
  const measure = ${MEASURE};
  const first = measure(live);
  requestAnimationFrame(() => requestAnimationFrame(() => {
    const second = measure(live);
    done(first && second && JSON.stringify(first) === JSON.stringify(second) ? second : null);
  }));`;

const LIST_STATE = `
  const list = document.querySelector('[data-testid="message-list"]');
  const rows = [...list.querySelectorAll('[data-testid="message-row"]')];
  return { rows: rows.length, first: rows[0]?.textContent ?? '', last: rows[rows.length - 1]?.textContent ?? '',
           fromBottom: list.scrollHeight - list.scrollTop - list.clientHeight, top: list.scrollTop };`;

test('a 1,000-message conversation opens, scrolls to its oldest message and back, follows a new reply, and lays a long one out as it streams', async () => {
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

    // A long reply in a new conversation grows below the reader: the parts in view while it
    // streams sit where they sit once it is complete and all its parts are laid out.
    provider.setHandler(() => ({ ...answer({ content: LONG_REPLY, deltas: 300, chunks: 300 }), delayMs: 5 }));
    await newConversationInput(p);
    // The input may not take the focus yet for a moment: it is looked up again until it takes the message.
    await waitUntil('the new conversation taking the message', async () => {
      await (await driver.findElement(By.css('textarea'))).sendKeys('长回答', Key.ENTER);
      return true;
    });
    // Once the view shows parts of every kind (the reply comes into view under the new message).
    const KINDS = ['H2', 'P', 'DIV', 'UL', 'OL'];
    const during = await waitUntil('a long live reply filling the view', async () => {
      const parts = await driver.executeAsyncScript(PARTS, true);
      return parts && KINDS.every((k) => parts.some((d) => d[1] === k)) ? parts : null;
    }, 30000);
    const after = await waitUntil('the stored reply laid out', () => driver.executeAsyncScript(PARTS, false), 30000);
    const shownAfter = new Map(after.map((a) => [a[0], a]));
    for (const part of during) assert.deepEqual(shownAfter.get(part[0]), part, `part ${part[0]} (${part[1]})`);
  } finally {
    await p.screenshot();
    await p.stop();
    await provider.close();
  }
});
