// A seeded model at a fake provider answers in the real window: streamed Markdown, a call_model
// round to a second model shown in the collaboration panel, the record on disk, and Stop.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { startProgram } from '../harness.js';
import { readJson, seedModels } from '../seed.js';
import { waitUntil } from '../waitUntil.js';
import { startNewChat } from '../chat.js';
import { answer, startFakeProvider } from '../../frontend/agent/testing/fakeProvider.mjs';

const DEVICE = `${Date.now().toString(36)}-e2eagent`;
const KEY = 'sk-e2e-agent-key-000111';

const FINAL = '\n\n## 结果\n\n助手译为：**你好**\n\n```js\nconsole.log("hi");\n```\n';

test('agent replies stream, delegate through call_model, leave their record, and stop', async () => {
  const provider = await startFakeProvider();
  // Another server on this machine, where a redirect of the provider points: it must hear nothing.
  const heardElsewhere = [];
  const elsewhere = http.createServer((req, res) => {
    heardElsewhere.push(`${req.method} ${req.url}`);
    res.writeHead(200, { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': '*' });
    res.end();
  });
  await new Promise((resolve) => elsewhere.listen(0, '127.0.0.1', resolve));
  const target = `http://127.0.0.1:${elsewhere.address().port}/v1/chat/completions`;
  let mainCalls = 0;
  let slow = false;
  let failing = false;
  let redirecting = false;
  provider.setHandler((req) => {
    if (redirecting) return { status: 307, body: '', headers: { Location: target } };
    if (req.body.model === 'helper-model') return answer({ content: '你好' });
    // As several real servers do: a successful status whose stream carries the failure.
    if (failing) {
      const error = { error: { message: 'Incorrect API key provided.', type: 'invalid_request_error' } };
      return { status: 200, chunks: [`data: ${JSON.stringify(error)}\n\n`] };
    }
    if (slow) return { ...answer({ content: '慢'.repeat(200), deltas: 200, chunks: 200 }), delayMs: 50 };
    mainCalls++;
    if (mainCalls === 1) {
      return answer({
        content: '我来请助手翻译。',
        toolCalls: [{ id: 'call_e2e', name: 'call_model', arguments: JSON.stringify({ model_id: 'model_helper', task: '翻译 hello' }) }],
      });
    }
    return { ...answer({ content: FINAL, deltas: 30, chunks: 30 }), delayMs: 30 };
  });

  const p = await startProgram({ name: 'agent', files: seedModels(DEVICE, provider.url, KEY, [['model_main', 'main-model'], ['model_helper', 'helper-model']]) });
  const { driver, dataDir } = p;
  try {
    const input = await startNewChat(p);
    // Notes every live text the reply shows while it streams.
    await driver.executeScript(`
      window.__liveTexts = [];
      new MutationObserver(() => {
        const live = document.querySelector('[data-testid="live-reply"]');
        const text = live ? live.textContent : null;
        if (text && window.__liveTexts[window.__liveTexts.length - 1] !== text) window.__liveTexts.push(text);
      }).observe(document.body, { childList: true, subtree: true, characterData: true });`);
    await input.sendKeys('请翻译 hello', Key.ENTER);
    // The finished reply renders as Markdown with highlighted code.
    await waitUntil('finished reply', async () => (await driver.findElements(By.css('[data-testid="live-reply"]'))).length === 0 &&
      (await driver.findElements(By.xpath("//h2[normalize-space(.)='结果']"))).length === 1);
    // The text grew on the screen while it streamed.
    const live = await driver.executeScript('return window.__liveTexts');
    assert.ok(live.length >= 3, `live texts seen: ${live.length}`);
    assert.ok(live[0].length < live[live.length - 1].length);
    const code = await driver.findElement(By.css('pre code'));
    assert.match(await code.getText(), /console\.log\("hi"\);/);
    assert.ok((await code.findElements(By.css('span[class^="hljs-"]'))).length > 0, 'code is highlighted');

    const summary = await waitUntil('completed panel', () =>
      driver.executeScript(`const s = document.querySelector('[data-testid="collaboration-summary"]');
        return s && s.textContent.includes('协作完成') ? s.textContent : null;`),
    );
    assert.equal(summary, '主模型(main-model) 输出最终结果，协作完成');
    await driver.executeScript('arguments[0].click();', await driver.findElement(By.css('[data-testid="collaboration-header"]')));
    const rows = await waitUntil('event rows', async () => {
      const found = await driver.findElements(By.css('[data-testid="collaboration-event"]'));
      return found.length > 0 ? found : null;
    });
    const rowTexts = await Promise.all(rows.map((r) => r.getAttribute('textContent')));
    assert.ok(rowTexts.some((t) => t.includes('正在调用子模型: model_helper')), rowTexts.join(' | '));
    assert.ok(rowTexts.some((t) => t.includes('子模型任务完成')), rowTexts.join(' | '));
    await p.screenshot('agent-reply');

    // The record and the stored reply.
    const convDir = path.join(dataDir, `user_${DEVICE}`, 'chat', 'messages');
    const conversation = await waitUntil('conversation folder', () => existsSync(convDir) && readdirSync(convDir)[0]);
    const recordFile = path.join(convDir, conversation, 'collaboration_000.json');
    const record = await waitUntil('collaboration record', () => readJson(recordFile));
    assert.equal(record.userInput, '请翻译 hello');
    assert.equal(record.finalResponse, FINAL);
    assert.equal(record.collaboration.subModelExecutions[0].status, 'completed');
    assert.equal(record.stats.maxCallDepth, 1);
    assert.ok(!readFileSync(recordFile, 'utf8').includes(KEY));
    const messages = await waitUntil('stored reply', () => {
      const list = readJson(path.join(convDir, conversation, 'messages.json'));
      return list?.length === 2 && list[1].content ? list : null;
    });
    assert.equal(messages[1].content, '我来请助手翻译。' + FINAL);
    assert.equal(messages[1].role, 'assistant');

    // Stop keeps the text received so far and gives the input back.
    slow = true;
    await driver.wait(() => input.isEnabled(), 5000);
    await input.sendKeys('写很多', Key.ENTER);
    await waitUntil('slow text', async () => {
      const live = await driver.findElements(By.css('[data-testid="live-reply"]'));
      return live.length === 1 && (await live[0].getText()).length >= 5;
    });
    await driver.executeScript('arguments[0].click();', await driver.findElement(By.css('[data-testid="send-button"]')));
    await driver.wait(() => input.isEnabled(), 10000);
    const stopped = await waitUntil('stopped reply stored', () => {
      const list = readJson(path.join(convDir, conversation, 'messages.json'));
      return list?.length === 4 && list[3].content ? list[3] : null;
    });
    assert.match(stopped.content, /^慢+$/);
    assert.ok(stopped.content.length < 200, `stored ${stopped.content.length} characters`);
    await waitUntil('second record', () => existsSync(path.join(convDir, conversation, 'collaboration_001.json')));
    const texts = await driver.findElements(By.xpath("//*[contains(., '抱歉，AI 服务暂时不可用')]"));
    assert.equal(texts.length, 0, 'a stop is no failure');

    // An error inside a successful stream is a failure the user sees, and leaves no placeholder.
    failing = true;
    slow = false;
    await driver.wait(() => input.isEnabled(), 5000);
    await input.sendKeys('钥匙对吗', Key.ENTER);
    await p.waitFor(By.xpath("//*[contains(., '抱歉，AI 服务暂时不可用。错误：Model stream reported an error: Incorrect API key provided.')]"));
    const afterFailure = await waitUntil('error reply stored', () => {
      const list = readJson(path.join(convDir, conversation, 'messages.json'));
      return list?.length === 6 ? list : null;
    });
    assert.deepEqual(afterFailure.slice(4).map((m) => m.role), ['user', 'assistant']);
    assert.match(afterFailure[5].content, /Incorrect API key provided\./);
    assert.ok(afterFailure.every((m) => !m._isStreaming && m.content), JSON.stringify(afterFailure));

    // A redirect is not followed: the call fails naming it, and the conversation goes nowhere else.
    redirecting = true;
    await driver.wait(() => input.isEnabled(), 5000);
    await input.sendKeys('换个地方', Key.ENTER);
    await p.waitFor(By.xpath(`//*[contains(., '抱歉，AI 服务暂时不可用。错误：API request failed: 307 - redirect to ${target} not followed')]`));
    assert.deepEqual(heardElsewhere, []);
  } catch (err) {
    await p.screenshot('agent-failure').catch(() => undefined);
    const logs = await driver.executeScript('return document.body.innerText').catch(() => '');
    throw new Error(`${err.message}\nprovider requests: ${provider.requests.length}\npage text: ${String(logs).slice(0, 1500)}`);
  } finally {
    await p.stop().catch(() => undefined);
    await provider.close();
    await new Promise((resolve) => elsewhere.close(resolve));
  }
});
