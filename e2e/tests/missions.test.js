// A mission registered by the model through its tool fires in its conversation, survives a
// restart of the program, shows in the notification centre, and stops when it is cancelled.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { startProgram } from '../harness.js';
import { snapshot } from '../snapshot.js';
import { readJson, seedModels } from '../seed.js';
import { waitUntil } from '../waitUntil.js';
import { answer, startFakeProvider } from '../../frontend/agent/testing/fakeProvider.mjs';

const DEVICE = `${Date.now().toString(36)}-e2emissn`;
const INTERVAL = 3;
const PROMPT = '检查服务器状态并汇报';
const NAME = '服务器巡检';

test('a mission registered through the tool fires, survives a restart, shows in the centre and is cancelled', async () => {
  const provider = await startFakeProvider();
  let missionRuns = 0;
  let missionsDir = '';
  const toolResults = [];
  // The model: registers on the first message, cancels on the second, answers each firing.
  provider.setHandler((req) => {
    const messages = req.body.messages;
    const last = messages[messages.length - 1];
    const lastUser = [...messages].reverse().find((m) => m.role === 'user')?.content;
    if (last.role === 'tool') {
      toolResults.push(last.content);
      return answer({ content: lastUser === '取消巡检' ? '已取消。' : '已创建。' });
    }
    if (lastUser === PROMPT) return answer({ content: `巡检结果 ${++missionRuns}` });
    if (lastUser === '取消巡检') {
      const id = readdirSync(missionsDir)[0].replace(/\.json$/, '');
      return answer({ toolCalls: [{ id: 'call_cancel', name: 'cancel_mission', arguments: JSON.stringify({ mission_id: id }) }] });
    }
    const args = { name: NAME, trigger_type: 'interval', interval_secs: INTERVAL, prompt: PROMPT };
    return answer({ toolCalls: [{ id: 'call_register', name: 'register_mission', arguments: JSON.stringify(args) }] });
  });

  const replies = (file) => (readJson(file) ?? []).filter((m) => m.role === 'assistant' && /^巡检结果 \d+$/.test(m.content));
  const openCentre = async (p) => {
    const button = await p.waitFor(By.css("[title='任务']"), 20000);
    await p.driver.executeScript('arguments[0].click();', button);
    return p.waitFor(By.xpath(`//*[@data-testid='mission-row'][contains(., '${NAME}')]`), 10000);
  };

  try {
    let files;
    let messagesFile;
    let conversationId;
    let missionFile;
    const first = await startProgram({ name: 'missions-1', files: seedModels(DEVICE, provider.url, 'sk-e2e-mission-0001', [['model_main', 'main-model']]) });
    try {
      const { driver, dataDir } = first;
      missionsDir = path.join(dataDir, `user_${DEVICE}`, 'missions');
      const newChat = await first.waitFor(By.xpath("//button[contains(., '新建')]"));
      await driver.executeScript('arguments[0].click();', newChat);
      await first.waitFor(By.xpath("//*[@data-testid='chat-item'][contains(., '新对话 1')]"));
      const input = await driver.findElement(By.css('textarea'));
      await driver.wait(() => input.isEnabled(), 5000);
      await input.sendKeys(`每 ${INTERVAL} 秒巡检一次服务器`, Key.ENTER);

      // The tool wrote the mission file, bound to this conversation.
      const name = await waitUntil('mission file', () => existsSync(missionsDir) && readdirSync(missionsDir)[0]);
      missionFile = path.join(missionsDir, name);
      const mission = readJson(missionFile);
      conversationId = mission.conversation_id;
      assert.match(conversationId, /^conv_/);
      assert.deepEqual(mission.trigger, { trigger_type: 'Interval', cron: null, interval_secs: INTERVAL });
      assert.equal(mission.workflow.prompt, PROMPT);
      assert.equal(mission.status, 'Active');
      await waitUntil('tool confirmation', () => toolResults.length === 1);
      assert.ok(JSON.parse(toolResults[0]).message.startsWith('定时任务已创建成功！\n- 任务名称：服务器巡检\n- 执行频率：每 0 分钟'), toolResults[0]);

      // It fires and its reply is stored in its conversation, without a user message for the prompt.
      messagesFile = path.join(dataDir, `user_${DEVICE}`, 'chat', 'messages', conversationId, 'messages.json');
      await waitUntil('first mission reply', () => replies(messagesFile).length >= 1, 30000);
      const stored = readJson(messagesFile);
      assert.ok(!stored.some((m) => m.role === 'user' && m.content === PROMPT));
      await first.waitFor(By.xpath("//*[@data-testid='message-row'][contains(., '巡检结果 1')]"), 10000);

      const row = await openCentre(first);
      assert.equal(await row.getAttribute('textContent'), `${NAME}任务×${PROMPT}类型: 周期性`);
      await first.screenshot('missions-centre');
      files = Object.fromEntries(Object.entries(snapshot(dataDir)).map(([k, v]) => [`corvane/${k}`, v]));
    } catch (err) {
      await first.screenshot('missions-1-failure').catch(() => undefined);
      throw err;
    } finally {
      await first.stop().catch(() => undefined);
    }

    // After a restart the mission is still there and fires again in its conversation.
    const before = replies(messagesFile).length;
    const second = await startProgram({ name: 'missions-2', files });
    try {
      const { driver, dataDir } = second;
      missionsDir = path.join(dataDir, `user_${DEVICE}`, 'missions');
      messagesFile = path.join(dataDir, `user_${DEVICE}`, 'chat', 'messages', conversationId, 'messages.json');
      const runsAtStart = missionRuns;
      await waitUntil('a firing after the restart', () => missionRuns > runsAtStart && replies(messagesFile).length > before, 30000);
      await openCentre(second);

      // Cancelling through the tool removes the file and stops the firings.
      const item = await second.waitFor(By.xpath("//*[@data-testid='chat-item'][contains(., '新对话 1')]"));
      await driver.executeScript('arguments[0].click();', item);
      const input = await driver.findElement(By.css('textarea'));
      await driver.wait(() => input.isEnabled(), 5000);
      await input.sendKeys('取消巡检', Key.ENTER);
      const missionPath = path.join(missionsDir, path.basename(missionFile));
      await waitUntil('mission file removed', () => !existsSync(missionPath));
      await waitUntil('cancel confirmation', () => toolResults.length === 2);
      assert.match(JSON.parse(toolResults[1]).message, /^定时任务 [0-9a-f-]{36} 已取消。$/);
      await waitUntil('row gone', async () => (await driver.findElements(By.css("[data-testid='mission-row']"))).length === 0);
      // A run already under way may still finish; nothing starts after it.
      await new Promise((r) => setTimeout(r, 1000));
      const settled = missionRuns;
      await new Promise((r) => setTimeout(r, INTERVAL * 2500));
      assert.equal(missionRuns, settled, 'no firing after the cancel');
      await second.screenshot('missions-2');
    } catch (err) {
      await second.screenshot('missions-2-failure').catch(() => undefined);
      const text = await second.driver.executeScript('return document.body.innerText').catch(() => '');
      throw new Error(`${err.message}\nmission runs: ${missionRuns}\npage text: ${String(text).slice(0, 1500)}`);
    } finally {
      await second.stop().catch(() => undefined);
    }
  } finally {
    await provider.close();
  }
});
