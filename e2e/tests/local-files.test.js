// The agent writes and reads a local file through its file-system tools in the real window, and each
// tool's result reaches the provider in the next request.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { startProgram } from '../harness.js';
import { waitUntil } from '../waitUntil.js';
import { answer, startFakeProvider } from '../../frontend/agent/testing/fakeProvider.mjs';

const DEVICE = `${Date.now().toString(36)}-e2elocal`;

function seed(providerUrl) {
  const now = new Date().toISOString();
  const model = { id: 'model_main', name: 'main-model', provider: 'DeepSeek', modelName: 'main-model', apiKey: 'sk-e2e-local-0001', baseUrl: providerUrl, logo: '/deepseek.png', createdAt: now, userId: DEVICE };
  return {
    'corvane/device_id.json': JSON.stringify({ deviceId: DEVICE, createdAt: Date.now() }),
    [`corvane/user_${DEVICE}/models/models.json`]: JSON.stringify([model]),
    [`corvane/user_${DEVICE}/models/selected_model_id.json`]: 'model_main',
  };
}

const toolMessage = (req, id) => req.body.messages.find((m) => m.role === 'tool' && m.tool_call_id === id);

test('the agent writes and reads a local file through its tools', async () => {
  const outside = mkdtempSync(path.join(os.tmpdir(), 'corvane-e2e-local-'));
  const file = path.join(outside, '笔记', 'note.txt');
  const TEXT = '第一行\nsecond line 😀';
  const provider = await startFakeProvider();
  provider.setHandler((req) => {
    const round = provider.requests.length;
    if (round === 1) {
      return answer({ content: '先写入。', toolCalls: [{ id: 'call_write', name: 'write_local_file', arguments: JSON.stringify({ path: file, content: TEXT }) }] });
    }
    if (round === 2) {
      return answer({ content: '再读取。', toolCalls: [{ id: 'call_read', name: 'read_local_file', arguments: JSON.stringify({ path: file }) }, { id: 'call_missing', name: 'read_local_file', arguments: JSON.stringify({ path: `${file}.gone` }) }] });
    }
    return answer({ content: '完成。' });
  });

  const p = await startProgram({ name: 'local-files', files: seed(provider.url) });
  const { driver } = p;
  try {
    const newChat = await p.waitFor(By.xpath("//button[contains(., '新建')]"));
    await driver.executeScript('arguments[0].click();', newChat);
    const input = await p.waitFor(By.css('textarea'));
    await driver.wait(() => input.isEnabled(), 5000);
    await input.sendKeys('写一个文件再读出来', Key.ENTER);
    await waitUntil('three provider requests', () => provider.requests.length >= 3, 30000);
    await waitUntil('finished reply', async () => (await driver.findElements(By.xpath("//*[contains(., '完成。')]"))).length > 0);

    assert.equal(readFileSync(file, 'utf8'), TEXT);
    const [, second, third] = provider.requests;
    // A tool's result goes to the model as it is; a failure as {success: false, error}.
    assert.deepEqual(JSON.parse(toolMessage(second, 'call_write').content), { path: file, name: 'note.txt', size: TEXT.length });
    assert.deepEqual(JSON.parse(toolMessage(third, 'call_read').content), { path: file, content: TEXT });
    const missing = JSON.parse(toolMessage(third, 'call_missing').content);
    assert.equal(missing.success, false);
    assert.equal(missing.error, `文件不存在: ${file}.gone`);
    const names = third.body.tools.map((t) => t.function.name);
    assert.ok(names.includes('list_desktop_files') && names.includes('unzip_file'), names.join(', '));
  } catch (err) {
    await p.screenshot('local-files-failure').catch(() => undefined);
    throw new Error(`${err.message}\nprovider requests: ${provider.requests.length}`);
  } finally {
    await p.stop().catch(() => undefined);
    await provider.close();
    rmSync(outside, { recursive: true, force: true });
  }
});
