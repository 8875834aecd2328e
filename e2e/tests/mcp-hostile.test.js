// MCP servers that misbehave, in the real window: a server writing hundreds of megabytes without a line
// feed leaves the host's memory flat and fails the waiting call at once, its next call still works and the
// server's own requests are answered; a server that exits mid-call fails that call at once, naming the exit.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { By, Key } from 'selenium-webdriver';
import { startProgram } from '../harness.js';
import { seedModels } from '../seed.js';
import { waitUntil } from '../waitUntil.js';
import { answer, startFakeProvider } from '../../frontend/agent/testing/fakeProvider.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const HOSTILE = path.resolve(here, '../peers/hostile-mcp-server.mjs');
const DEVICE = `${Date.now().toString(36)}-e2emcph1`;
const FLOOD_MB = 300;
const TOOLS = { 洪水: 'flood', 询问: 'ask_client', 退出: 'exit_now' };

function seed(providerUrl) {
  const server = {
    id: 'mcp_hostile',
    name: 'hostile',
    type: 'stdio',
    command: 'node',
    args: HOSTILE,
    env: { FLOOD_MB: String(FLOOD_MB) },
    cachedTools: Object.values(TOOLS).map((name) => ({ type: 'function', function: { name, description: '', parameters: { type: 'object', properties: {} } } })),
  };
  const dir = `corvane/user_${DEVICE}/mcp_tools`;
  return {
    ...seedModels(DEVICE, providerUrl, 'sk-e2e-mcp', [['model_main', 'main-model']]),
    [`${dir}/index.json`]: JSON.stringify(['mcp_hostile']),
    [`${dir}/mcp_hostile.json`]: JSON.stringify(server),
  };
}

const rssMiB = (pid) => Number(/VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;
const toolMessages = (req) => (req.body.messages ?? []).filter((m) => m.role === 'tool');
const parsed = (text) => {
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
};

test('MCP servers that flood, ask or exit', { timeout: 240_000 }, async () => {
  const provider = await startFakeProvider();
  const toolCalledAt = new Map();
  provider.setHandler((req) => {
    const user = [...req.body.messages].reverse().find((m) => m.role === 'user')?.content ?? '';
    req.at = Date.now();
    const [word, tool] = Object.entries(TOOLS).find(([w]) => user.includes(w));
    const callId = `call_${tool}`;
    if (req.body.messages.at(-1).role === 'tool') return answer({ content: `完成 ${word}` });
    toolCalledAt.set(callId, Date.now());
    return answer({ content: '', toolCalls: [{ id: callId, name: tool, arguments: '{}' }] });
  });
  // The tool message of the call `callId` and the time it reached the provider.
  const toolResult = async (callId, timeout) => {
    const req = await waitUntil(`tool result of ${callId}`, () => provider.requests.find((r) => toolMessages(r).some((m) => m.tool_call_id === callId)), timeout);
    return { result: parsed(toolMessages(req).find((m) => m.tool_call_id === callId).content), at: req.at };
  };

  const p = await startProgram({ name: 'mcp-hostile', files: seed(provider.url) });
  const { driver } = p;
  const send = async (text) => {
    const input = await driver.findElement(By.css('textarea'));
    await driver.wait(() => input.isEnabled(), 60_000);
    await input.sendKeys(text, Key.ENTER);
  };
  const pid = p.pid();
  let peak = 0;
  const sampler = setInterval(() => (peak = Math.max(peak, rssMiB(pid))), 50);
  try {
    await p.waitFor(By.xpath("//button[contains(., '新建')]"), 20_000).then((b) => b.click());
    const before = rssMiB(pid);
    peak = before;

    // The flood: the waiting call fails as soon as the line passes the limit, not at its end or after 30 s.
    await send('请洪水');
    const flood = await toolResult('call_flood', 60_000);
    assert.deepEqual(flood.result, { success: false, error: 'Error: MCP server line over 64 MiB dropped: tools/call' });
    const floodWait = flood.at - toolCalledAt.get('call_flood');
    console.log(`flood call failed ${floodWait} ms after the tool call was handed out`);
    assert.ok(floodWait < 10_000, `flood call failed after ${floodWait} ms`);

    // The next call waits for the rest of the flood and its line feed, then works; the server's own
    // requests were answered on the way.
    await p.waitFor(By.xpath("//*[contains(., '完成 洪水')]"), 20_000);
    await send('请询问');
    const asked = await toolResult('call_ask_client', 60_000);
    // A successful call's message is the server's content as a JSON string.
    const items = parsed(asked.result);
    assert.ok(Array.isArray(items), JSON.stringify(asked.result));
    const answers = JSON.parse(items[0].text);
    assert.deepEqual(answers, [
      { method: 'ping', answer: { result: {} } },
      { method: 'roots/list', answer: { error: { code: -32601, message: 'Method not found' } } },
      { method: 'sampling/createMessage', answer: { error: { code: -32601, message: 'Method not found' } } },
      { method: 'elicitation/create', answer: { error: { code: -32601, message: 'Method not found' } } },
    ]);
    await new Promise((r) => setTimeout(r, 1000));
    const after = rssMiB(pid);
    console.log(`host VmRSS: before ${before.toFixed(0)} MiB, peak ${peak.toFixed(0)} MiB, after ${after.toFixed(0)} MiB (${FLOOD_MB} MB flood)`);
    assert.ok(peak - before < 200, `host grew by ${(peak - before).toFixed(0)} MiB during a ${FLOOD_MB} MB line`);
    // AddressSanitizer's allocator keeps freed memory in its quarantine: the sanitized run checks only the peak.
    if (!process.env.CORVANE_E2E_SANITIZED) assert.ok(after - before < 100, `host kept ${(after - before).toFixed(0)} MiB after the flood`);

    // A server that exits mid-call: the call fails at once, naming the exit.
    await p.waitFor(By.xpath("//*[contains(., '完成 询问')]"), 20_000);
    await send('请退出');
    const exited = await toolResult('call_exit_now', 40_000);
    const waited = exited.at - toolCalledAt.get('call_exit_now');
    console.log(`pending call failed ${waited} ms after the tool call was handed out`);
    assert.deepEqual(exited.result, { success: false, error: 'Error: MCP server exited (exit code 3): tools/call' });
    assert.ok(waited < 5_000, `failed after ${waited} ms`);
  } catch (err) {
    await p.screenshot('mcp-hostile-failure').catch(() => undefined);
    const text = await driver.executeScript('return document.body.innerText').catch(() => '');
    throw new Error(`${err.stack}\nprovider requests: ${provider.requests.length}\npage text: ${String(text).slice(0, 1500)}`);
  } finally {
    clearInterval(sampler);
    await p.stop().catch(() => undefined);
    await provider.close();
  }
});
