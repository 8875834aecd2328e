// The window as a person uses it: conversations in the sidebar, a sent message on disk, highlighted code.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { startProgram } from '../harness.js';
import { waitUntil, windowRectWhen } from '../waitUntil.js';

const rowXPath = (title) => `//*[@data-testid="chat-item"][normalize-space(.)="${title}"]`;

async function rowTitles(driver) {
  const rows = await driver.findElements(By.css('[data-testid="chat-item"]'));
  return Promise.all(rows.map(async (r) => (await r.getAttribute('textContent')).trim()));
}


async function openMenu(driver, title, entry) {
  const row = await driver.findElement(By.xpath(rowXPath(title)));
  // WebKitWebDriver's right-click ends with a left-button mouseup and click, which a real right-click
  // does not send (it would close the menu at once); raise the context-menu event itself instead.
  await driver.executeScript(
    `const r = arguments[0].getBoundingClientRect();
     arguments[0].dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2,
       clientX: r.left + r.width / 2, clientY: r.top + r.height / 2 }));`,
    row,
  );
  const item = await driver.wait(
    async () => (await driver.findElements(By.xpath(`//*[@role="menuitem"][normalize-space(.)="${entry}"]`)))[0],
    5000,
  );
  await item.click();
}

function deviceDirs(dataDir) {
  return readdirSync(dataDir).filter((n) => n.startsWith('user_'));
}

test('conversations, a sent message and the title strip in the real window', async () => {
  const p = await startProgram({ name: 'ui-chat' });
  const { driver } = p;
  try {
    const newButton = await p.waitFor(By.xpath('//button[normalize-space(.)="新建"]'));
    // The title strip drags the window; its buttons do not.
    const strip = await driver.findElement(By.css('[data-testid="title-bar"]'));
    assert.notEqual(await strip.getAttribute('data-corvane-drag'), null);
    const labels = await Promise.all(
      (await strip.findElements(By.css('button'))).map((b) => b.getAttribute('textContent')),
    );
    assert.deepEqual(labels, ['−', '□', '×']);

    // The button's centre lies under the transparent strip; the press must reach the button, not drag.
    assert.ok((await newButton.getRect()).y + (await newButton.getRect()).height / 2 < 32);
    await newButton.click();
    await waitUntil('first conversation', async () => (await rowTitles(driver)).length === 1);
    await newButton.click();
    await waitUntil('second conversation', async () => (await rowTitles(driver)).length === 2);
    assert.deepEqual(await rowTitles(driver), ['新对话 2', '新对话 1']);

    await openMenu(driver, '新对话 1', '重命名');
    const field = await p.waitFor(By.css('[data-testid="chat-item"] input'));
    await field.sendKeys(Key.chord(Key.CONTROL, 'a'));
    await field.sendKeys(Key.BACK_SPACE, '  Weekly plan  ');
    await field.sendKeys(Key.ENTER);
    await waitUntil('renamed row', async () => (await rowTitles(driver)).includes('Weekly plan'));

    await openMenu(driver, '新对话 2', '删除');
    await waitUntil('deleted row', async () => JSON.stringify(await rowTitles(driver)) === '["Weekly plan"]');

    await driver.findElement(By.xpath(rowXPath('Weekly plan'))).click();
    const input = await driver.findElement(By.css('[data-testid="chat-area"] textarea'));
    await waitUntil('enabled input', () => input.isEnabled());
    await input.sendKeys('hello Corvane', Key.ENTER);

    const [device] = await waitUntil('device folder', () => deviceDirs(p.dataDir));
    const chatDir = path.join(p.dataDir, device, 'chat');
    const conversations = JSON.parse(readFileSync(path.join(chatDir, 'conversations.json'), 'utf8'));
    assert.deepEqual(
      conversations.map((c) => c.title),
      ['Weekly plan'],
    );
    const file = path.join(chatDir, 'messages', conversations[0].id, 'messages.json');
    const stored = await waitUntil('stored message', () => {
      if (!existsSync(file)) return null;
      const list = JSON.parse(readFileSync(file, 'utf8'));
      return list.some((m) => m.role === 'user' && m.content === 'hello Corvane') ? list : null;
    });
    assert.equal(stored[0].role, 'user');
    await waitUntil('message row', async () =>
      (await driver.findElements(By.xpath('//*[@data-bubble="user"][contains(., "hello Corvane")]'))).length === 1,
    );
    // With no model registered the send ends in the error reply, and the button is the send button again.
    await waitUntil(
      'send finished',
      () =>
        driver.executeScript(
          `return document.querySelectorAll('[data-testid="message-row"]').length === 2 &&
             !!document.querySelector('[data-testid="send-button"] [data-icon="send"]') &&
             !document.querySelector('[data-testid="chat-area"] textarea').disabled;`,
        ),
      15000,
    );
    await p.screenshot('ui-chat');
  } finally {
    await p.stop();
  }
});

test('a stored conversation renders Markdown with highlighted code', async () => {
  const device = 'seed-device01';
  const now = new Date().toISOString();
  const conv = { id: 'conv_1700000000000_abcdefg', title: '代码示例', messageCount: 2, createdAt: now, updatedAt: now };
  const messages = [
    { id: 'msg_1', conversationId: conv.id, role: 'user', content: '写一个查询', status: 'sent', isTemp: false, createdAt: now },
    {
      id: 'msg_2',
      conversationId: conv.id,
      role: 'assistant',
      content: '## 查询\n\n下面是 **SQL**：\n\n```sql\nSELECT id, name FROM users WHERE age > 18; -- 成年人\n```\n\n| 列 | 含义 |\n|---|---|\n| id | 编号 |\n\n<b>raw</b>',
      status: 'sent',
      isTemp: false,
      createdAt: now,
    },
  ];
  const p = await startProgram({
    name: 'ui-markdown',
    files: {
      'corvane/device_id.json': JSON.stringify({ deviceId: device, createdAt: Date.now() }),
      [`corvane/user_${device}/chat/conversations.json`]: JSON.stringify([conv]),
      [`corvane/user_${device}/chat/messages/${conv.id}/messages.json`]: JSON.stringify(messages),
    },
  });
  const { driver } = p;
  try {
    const row = await p.waitFor(By.xpath(rowXPath('代码示例')));
    await row.click();
    const code = await p.waitFor(By.css('[data-bubble="ai"] pre code.hljs'));
    const keyword = await code.findElement(By.css('.hljs-keyword'));
    assert.equal(await keyword.getAttribute('textContent'), 'SELECT');
    // Token colours come from the injected code sheet.
    assert.equal(await keyword.getCssValue('color'), 'rgb(215, 58, 73)');
    const header = await driver.findElement(By.css('[data-code-box] > div'));
    assert.equal(await header.getAttribute('textContent'), 'sql');
    assert.equal(await header.getCssValue('text-transform'), 'uppercase');
    assert.equal((await driver.findElements(By.css('[data-bubble="ai"] table'))).length, 1);
    assert.equal((await driver.findElements(By.css('[data-bubble="ai"] b'))).length, 0);
    await p.screenshot('ui-markdown');
  } finally {
    await p.stop();
  }
});

test('the title bar maximizes, restores and closes the real window', { skip: !process.env.CORVANE_E2E_WM && 'needs a window manager' }, async () => {
  const p = await startProgram({ name: 'ui-title-bar' });
  const { driver } = p;
  try {
    const rect = () => driver.manage().window().getRect();
    const settled = (predicate) => windowRectWhen(driver, predicate);
    const maximize = await p.waitFor(By.css('[data-window-button="maximize"]'));
    const normal = await rect();
    await maximize.click();
    assert.ok((await settled((r) => r.width > normal.width)).width > normal.width, '□ maximizes');
    await driver.findElement(By.css('[data-window-button="maximize"]')).click();
    assert.equal((await settled((r) => r.width === normal.width)).width, normal.width, '□ again restores');
    // A free part of the strip, over the chat area and left of the window buttons. The strip lets
    // presses through (WebDriver then calls it not interactable), so aim by position.
    const free = { origin: 'viewport', x: Math.round(normal.width / 2), y: 10 };
    // Presses within the double-click time of the last ones count on (a third and fourth click, not
    // a new double click), so each double click comes after a pause.
    const pause = () => new Promise((resolve) => setTimeout(resolve, 600));
    await pause();
    await driver.actions().move(free).doubleClick().perform();
    assert.ok((await settled((r) => r.width > normal.width)).width > normal.width, 'double click maximizes');
    await pause();
    await driver.actions().move(free).doubleClick().perform();
    assert.equal((await settled((r) => r.width === normal.width)).width, normal.width, 'and restores');
    // The page lays itself out again after the restore; the close button is clicked where it then is.
    // The window may be gone before the click is answered.
    await pause();
    await driver
      .findElement(By.css('[data-window-button="close"]'))
      .then((b) => b.click())
      .catch(() => {});
    const gone = await waitUntil('window closed', async () => {
      try {
        await driver.getTitle();
        return false;
      } catch {
        return true;
      }
    });
    assert.ok(gone);
  } finally {
    await p.stop();
  }
});
