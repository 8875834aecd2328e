// Downloads in the real window: the agent's download tool fetches from a loopback server, the title bar's
// notification centre shows the row with its progress and ends it as finished; a 404 ends as failed; a relative
// save path is refused before anything is asked for, and the model is told to give a full path.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { startProgram } from '../harness.js';
import { waitUntil } from '../waitUntil.js';
import { answer, startFakeProvider } from '../../frontend/agent/testing/fakeProvider.mjs';

const DEVICE = `${Date.now().toString(36)}-e2edownl`;
const SIZE = 3 * 1024 * 1024;
const PIECE = 64 * 1024;
const RELATIVE_REFUSAL = '下载失败: 保存路径是相对路径，请给出包含文件名的完整路径（以 / 开头）: ';

function seed(providerUrl) {
  const now = new Date().toISOString();
  const model = { id: 'model_main', name: 'main-model', provider: 'DeepSeek', modelName: 'main-model', apiKey: 'sk-e2e-dl', baseUrl: providerUrl, logo: '/deepseek.png', createdAt: now, userId: DEVICE };
  const dir = `corvane/user_${DEVICE}/models`;
  return {
    'corvane/device_id.json': JSON.stringify({ deviceId: DEVICE, createdAt: Date.now() }),
    [`${dir}/models.json`]: JSON.stringify([model]),
    [`${dir}/selected_model_id.json`]: 'model_main',
  };
}

// The file arrives slowly in pieces, so the row shows its progress on the way; /missing answers 404.
async function startFileServer(body) {
  const asked = [];
  const server = http.createServer(async (req, res) => {
    asked.push(req.url);
    if (req.url !== '/file.bin') {
      res.writeHead(404, { 'Content-Length': 9 });
      res.end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Length': body.length, 'Content-Type': 'application/octet-stream' });
    for (let off = 0; off < body.length && !res.destroyed; off += PIECE) {
      res.write(body.subarray(off, off + PIECE));
      await new Promise((r) => setTimeout(r, 40));
    }
    res.end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}`, asked, close: () => new Promise((r) => server.close(r)) };
}

const toolNames = (req) => (req.body?.tools ?? []).map((t) => t.function?.name);

test('a download shows its progress in the notification centre and ends finished; a 404 or a relative path ends failed', async (t) => {
  const body = Buffer.alloc(SIZE);
  for (let i = 0; i < SIZE; i++) body[i] = (i * 31) % 251;
  const files = await startFileServer(body);
  const target = mkdtempSync(path.join(tmpdir(), 'corvane-e2e-dl-'));
  const good = path.join(target, 'nested', 'file.bin');
  const missingUrl = `${files.url}/missing.bin`;
  const provider = await startFakeProvider();
  let calls = 0;
  provider.setHandler(() => {
    calls++;
    if (calls === 1) {
      return answer({ content: '开始下载。', toolCalls: [{ id: 'call_dl1', name: 'download_file', arguments: JSON.stringify({ url: `${files.url}/file.bin`, save_path: good }) }] });
    }
    if (calls === 2) {
      return answer({ toolCalls: [{ id: 'call_dl2', name: 'download_file', arguments: JSON.stringify({ url: missingUrl, save_path: path.join(target, 'missing.bin') }) }] });
    }
    if (calls === 3) {
      return answer({ toolCalls: [{ id: 'call_dl3', name: 'download_file', arguments: JSON.stringify({ url: `${files.url}/relative.bin`, save_path: 'relative.bin' }) }] });
    }
    return answer({ content: '下载结束。' });
  });

  const p = await startProgram({ name: 'downloads', files: seed(provider.url) });
  const { driver } = p;
  try {
    // Notes every text a download row shows, and opens the centre as soon as its button appears.
    await driver.executeScript(`
      window.__rowTexts = [];
      new MutationObserver(() => {
        const button = document.querySelector('[data-testid="notification-button-downloads"]');
        if (button && !document.querySelector('[data-testid="notification-dropdown"]') && !window.__opened) {
          window.__opened = true;
          button.click();
        }
        for (const row of document.querySelectorAll('[data-testid="download-row"]')) {
          const text = row.getAttribute('data-status') + '|' + row.textContent;
          if (!window.__rowTexts.includes(text)) window.__rowTexts.push(text);
        }
      }).observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });`);
    const newChat = await p.waitFor(By.xpath("//button[contains(., '新建')]"));
    await driver.executeScript('arguments[0].click();', newChat);
    await p.waitFor(By.xpath("//*[@data-testid='chat-item'][contains(., '新对话 1')]"));
    const input = await driver.findElement(By.css('textarea'));
    await driver.wait(() => input.isEnabled(), 5000);
    await input.sendKeys('下载三个文件', Key.ENTER);

    await waitUntil('first request', () => provider.requests.length >= 1);
    if (!toolNames(provider.requests[0]).includes('download_file')) {
      t.skip('the agent has no download_file tool in this build');
      return;
    }

    const rows = await waitUntil(
      'all rows settled',
      async () => {
        const found = await driver.findElements(By.css('[data-testid="download-row"]'));
        if (found.length !== 3) return null;
        const states = await Promise.all(found.map((r) => r.getAttribute('data-status')));
        return states.join() === 'completed,error,error' ? found : null;
      },
      30000,
    );
    assert.equal(await rows[0].getAttribute('textContent'), 'file.bin下载×下载完成 (3 MB)');
    assert.equal(await rows[1].getAttribute('textContent'), `missing.bin下载×下载失败: HTTP 404 Not Found - ${missingUrl}`);
    assert.equal(await rows[2].getAttribute('textContent'), `relative.bin下载×${RELATIVE_REFUSAL}relative.bin`);
    await p.screenshot('downloads-centre');

    // On the way the first row showed its bar with a share between the ends.
    const seen = await driver.executeScript('return window.__rowTexts');
    const shares = seen
      .filter((s) => s.startsWith('downloading|file.bin'))
      .map((s) => /(\d+)%/.exec(s)?.[1])
      .filter(Boolean)
      .map(Number);
    assert.ok(shares.some((n) => n > 0 && n < 100), `progress seen: ${seen.join(' / ')}`);
    assert.ok(seen.some((s) => /MB \/ 3 MB$/.test(s)), seen.join(' / '));
    assert.deepEqual(readFileSync(good), body);

    // The tool results went back to the model.
    await waitUntil('final request', () => provider.requests.length >= 4);
    const toolMessages = provider.requests[3].body.messages.filter((m) => m.role === 'tool');
    assert.match(toolMessages[0].content, /file\.bin \(3145728 字节\)/);
    assert.match(toolMessages[1].content, /HTTP 404 Not Found/);
    assert.ok(toolMessages[2].content.includes(RELATIVE_REFUSAL + 'relative.bin'), toolMessages[2].content);
    // Refused before the request: nothing asked for, nothing written where the program runs.
    assert.deepEqual(files.asked.filter((u) => u === '/relative.bin'), []);
    assert.equal(existsSync(path.resolve('relative.bin')), false);

    // A row closed with × leaves the list; with none left the centre is gone.
    for (let i = 0; i < 3; i++) {
      const remove = await driver.findElement(By.css('[data-testid="download-row"] [data-testid="notification-remove"]'));
      await driver.executeScript('arguments[0].click();', remove);
    }
    await waitUntil('centre hidden', async () => (await driver.findElements(By.css('[data-testid="notification-center"]'))).length === 0);
  } catch (err) {
    await p.screenshot('downloads-failure').catch(() => undefined);
    const text = await driver.executeScript('return document.body.innerText').catch(() => '');
    throw new Error(`${err.message}\nprovider requests: ${provider.requests.length}\npage text: ${String(text).slice(0, 1500)}`);
  } finally {
    await p.stop().catch(() => undefined);
    await provider.close();
    await files.close();
    rmSync(target, { recursive: true, force: true });
  }
});
