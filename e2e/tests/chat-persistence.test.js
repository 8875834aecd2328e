// A conversation and a message made through the page reach their files and come back after a restart.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { Key } from 'selenium-webdriver';
import { startProgram } from '../harness.js';
import { readJson } from '../seed.js';
import { snapshot } from '../snapshot.js';

// The web process may still be writing its shader cache while the temporary folders are removed;
// that race belongs to the clean-up, not to what this test checks.
async function stopQuietly(program) {
  try {
    await program.stop();
  } catch (err) {
    if (err?.code !== 'ENOTEMPTY') throw err;
  }
}

async function waitUntil(check, what, timeout = 15000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

test('a conversation and its message are written to disk and load again after a restart', async () => {
  const text = '持久化测试消息 persistence check';
  let files;
  let conversationId;
  const first = await startProgram({ name: 'chat-persistence-1' });
  try {
    const { driver, By, dataDir } = first;
    const newChat = await first.waitFor(By.xpath("//button[contains(., '新建')]"));
    await newChat.click();
    await first.waitFor(By.xpath("//*[@data-testid='chat-item'][contains(., '新对话 1')]"));
    const input = await driver.findElement(By.css('textarea'));
    await driver.wait(() => input.isEnabled(), 5000);
    await input.sendKeys(text, Key.ENTER);

    const device = await waitUntil(() => readJson(path.join(dataDir, 'device_id.json')), 'device_id.json');
    assert.match(device.deviceId, /^[0-9a-z]+-[0-9a-z]+$/);
    const chatDir = path.join(dataDir, `user_${device.deviceId}`, 'chat');
    const conversations = await waitUntil(() => {
      const list = readJson(path.join(chatDir, 'conversations.json'));
      return list?.[0]?.messageCount >= 1 ? list : undefined;
    }, 'the conversation counters');
    assert.equal(conversations.length, 1);
    assert.equal(conversations[0].title, '新对话 1');
    assert.match(conversations[0].id, /^conv_\d{13}_[0-9a-z]{7}$/);
    conversationId = conversations[0].id;
    const messages = await waitUntil(() => {
      const list = readJson(path.join(chatDir, 'messages', conversationId, 'messages.json'));
      return list?.some((m) => m.content === text) ? list : undefined;
    }, 'messages.json with the user message');
    const user = messages.find((m) => m.content === text);
    assert.equal(user.role, 'user');
    assert.equal(user.conversationId, conversationId);
    assert.equal(user.status, 'sent');
    assert.equal(user.isTemp, false);
    files = snapshot(path.dirname(dataDir));
  } catch (err) {
    await first.screenshot('chat-persistence-1-failure').catch(() => {});
    throw err;
  } finally {
    await stopQuietly(first);
  }

  const second = await startProgram({ name: 'chat-persistence-2', files });
  try {
    const { By } = second;
    const item = await second.waitFor(By.xpath("//*[@data-testid='chat-item'][contains(., '新对话 1')]"));
    await second.driver.executeScript('arguments[0].click();', item);
    await second.waitFor(By.xpath(`//*[@data-testid='message-row'][contains(., '${text}')]`));
    const device = readJson(path.join(second.dataDir, 'device_id.json'));
    assert.equal(device.deviceId, JSON.parse(files['corvane/device_id.json']).deviceId);
  } catch (err) {
    await second.screenshot('chat-persistence-2-failure').catch(() => {});
    throw err;
  } finally {
    await stopQuietly(second);
  }
});
