// A reply of 450 nested list levels, stored and live: the page keeps drawing frames while it shows
// the reply, which stands as plain text (formatting it would hold the page for many seconds). A reply
// that goes on past the answer limit, sent from the top of the conversation: the message is brought
// into view, reading stops at the limit, the run fails, and what came is kept.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key } from 'selenium-webdriver';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { startProgram } from '../harness.js';
import { waitUntil } from '../waitUntil.js';
import { answer, startFakeProvider } from '../../frontend/agent/testing/fakeProvider.mjs';

const DEVICE = `${Date.now().toString(36)}-e2ehost1`;
const CONV = 'conv_1700000000000_hostile1';
const nested = (tag) => `${tag}\n\n${Array.from({ length: 450 }, (_, i) => `${'  '.repeat(i)}- 第 ${i} 层`).join('\n')}\n\n回复结束`;

function seed(providerUrl) {
  const now = new Date(Date.parse('2026-01-01T00:00:00Z')).toISOString();
  const base = `corvane/user_${DEVICE}`;
  const msg = (id, role, content) => ({ id, conversationId: CONV, role, content, status: 'sent', isTemp: false, createdAt: now });
  return {
    'corvane/device_id.json': JSON.stringify({ deviceId: DEVICE, createdAt: Date.parse(now) }),
    [`${base}/chat/conversations.json`]: JSON.stringify([{ id: CONV, title: '深层列表', messageCount: 2, createdAt: now, updatedAt: now }]),
    [`${base}/chat/messages/${CONV}/messages.json`]: JSON.stringify([
      msg('msg_1700000000000_q000001', 'user', '列表'),
      msg('msg_1700000000001_a000001', 'assistant', nested('存储的回复')),
    ]),
    [`${base}/models/models.json`]: JSON.stringify([
      { id: 'model_main', name: 'main-model', provider: 'DeepSeek', modelName: 'main-model', apiKey: 'sk-e2e', baseUrl: providerUrl, logo: '', createdAt: now },
    ]),
    [`${base}/models/selected_model_id.json`]: 'model_main',
  };
}

// Longest frame gap from now until the newest stored reply holds `marker` and the page has been
// still for a second after it.
const WATCH = `
  const [marker, done] = arguments;
  let last = 0, maxGap = 0, shown = 0, changed = performance.now();
  const obs = new MutationObserver(() => (changed = performance.now()));
  obs.observe(document.body, { childList: true, subtree: true, characterData: true });
  const started = performance.now();
  const tick = (t) => {
    if (last) maxGap = Math.max(maxGap, t - last);
    last = t;
    const rows = document.querySelectorAll('[data-testid="message-row"][data-role="assistant"]');
    const row = rows[rows.length - 1];
    if (!shown && !document.querySelector('[data-testid="live-reply"]') && row?.textContent.includes(marker)) shown = t;
    if (shown && t - Math.max(changed, shown) > 1000) {
      obs.disconnect();
      const plain = row.querySelector('p[data-plain-text]');
      return done({ maxGap, plain: plain?.textContent ?? null, lists: row.querySelectorAll('ul').length });
    }
    if (t - started > 90000) return done({ maxGap, timedOut: true });
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

test('a reply of 450 nested list levels shows as plain text while the page keeps drawing frames, stored and live; a reply past the limit stops there', async () => {
  const provider = await startFakeProvider();
  provider.setHandler(() => answer({ content: nested('流式的回复'), deltas: 400, chunks: 400 }));
  const p = await startProgram({ name: 'hostile-reply', files: seed(provider.url) });
  const { driver } = p;
  try {
    await driver.manage().setTimeouts({ script: 120000 });
    const item = await p.waitFor(By.xpath("//*[@data-testid='chat-item'][contains(., '深层列表')]"), 20000);
    const stored = driver.executeAsyncScript(WATCH, '存储的回复');
    await driver.executeScript('arguments[0].click();', item);
    const seen = [['stored', await stored]];

    const input = await driver.findElement(By.css('textarea'));
    await driver.wait(() => input.isEnabled(), 10000);
    const live = driver.executeAsyncScript(WATCH, '流式的回复');
    await input.sendKeys('再来', Key.ENTER);
    seen.push(['live', await live]);

    // A provider that goes on past the answer limit (the tail would come after it).
    const LIMIT = 1_000_000;
    const line = 'word word word word word\n';
    provider.setHandler(() => answer({ content: line.repeat(Math.ceil((LIMIT * 1.1) / line.length)) + '超限之后', deltas: 600, chunks: 600 }));
    // Sent from the top of the conversation: the new message is brought into view all the same,
    // through the tall rows of the lists on the way.
    // (At the very top the list would load its older messages, and the input waits for that.)
    await driver.executeScript(`document.querySelector('[data-testid="message-list"]').scrollTop = 1;`);
    await driver.sleep(300);
    await driver.wait(() => input.isEnabled(), 10000);
    await input.sendKeys('很长', Key.ENTER);
    await waitUntil('the new message in view', () =>
      driver.executeScript(`
        const box = document.querySelector('[data-testid="message-list"]').getBoundingClientRect();
        const rows = [...document.querySelectorAll('[data-testid="message-row"][data-role="user"]')];
        const r = rows.find((e) => e.textContent.includes('很长'))?.getBoundingClientRect();
        return !!r && r.top >= box.top && r.bottom <= box.bottom;`),
    );
    const file = path.join(p.dataDir, `user_${DEVICE}/chat/messages/${CONV}/messages.json`);
    // The reply as far as it came before the read that went past the limit, then the error reply.
    const [kept, failure] = await waitUntil(
      'the reply and the error reply stored',
      () => {
        const messages = JSON.parse(readFileSync(file, 'utf8'));
        return messages.length === 7 ? messages.slice(5).map((m) => `${m.role}: ${m.content}`) : null;
      },
      90000,
    );
    assert.ok(kept.startsWith(`assistant: ${line}`) && kept.length <= `assistant: `.length + LIMIT, `stored ${kept.length} characters`);
    assert.ok(!kept.includes('超限之后'));
    assert.match(failure, new RegExp(`^assistant: .*Model answer exceeded ${LIMIT} characters`, 's'));
    const panel = await waitUntil('the run failed', async () => {
      const text = await driver.executeScript(`
        const list = document.querySelector('[data-testid="message-list"]');
        list.scrollTop = list.scrollHeight;
        const ps = document.querySelectorAll('[data-testid="collaboration-panel"]');
        return ps[ps.length - 1]?.textContent ?? null;`);
      return text?.includes('协作失败') ? text : null;
    });
    assert.match(panel, new RegExp(`协作失败：Model answer exceeded ${LIMIT} characters`));

    for (const [mode, r] of seen) {
      console.log(`${mode}: longest frame gap ${Math.round(r.maxGap)} ms`);
      assert.ok(!r.timedOut, `${mode}: the reply did not settle`);
      assert.equal(r.lists, 0, `${mode}: no list elements`);
      assert.match(r.plain ?? '', /第 449 层/, `${mode}: the whole list as plain text`);
      // Formatting it froze the page for 13 s or more; a loose bound on a shared machine.
      assert.ok(r.maxGap < 5000, `${mode}: longest frame gap ${Math.round(r.maxGap)} ms`);
    }
  } finally {
    await p.screenshot();
    await p.stop();
    await provider.close();
  }
});
