// MCP servers in the real window: a server whose command does not exist kept in the review form with
// the host's error, server-everything imported through the dialog, its echo tool called
// by the model with the result in the next provider request and the collaboration panel, a silent
// server's call failing after the 30-second time-out, and removing the tile leaving no process.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { By, Key } from 'selenium-webdriver';
import { startProgram } from '../harness.js';
import { waitUntil } from '../waitUntil.js';
import { jsClick, rightClick as pageRightClick } from '../pageEvents.js';
import { answer, startFakeProvider } from '../../frontend/agent/testing/fakeProvider.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const EVERYTHING = path.resolve(here, '../node_modules/@modelcontextprotocol/server-everything/dist/index.js');
const SILENT = path.resolve(here, '../peers/silent-mcp-server.mjs');
const DEVICE = `${Date.now().toString(36)}-e2emcp01`;
const ENV_SECRET = 'env-secret-value-9876';

function seed(providerUrl) {
  const now = new Date().toISOString();
  const dir = `corvane/user_${DEVICE}`;
  const model = { id: 'model_main', name: 'main-model', provider: 'DeepSeek', modelName: 'main-model', apiKey: 'sk-e2e-mcp', baseUrl: providerUrl, logo: '/deepseek.png', createdAt: now, userId: DEVICE };
  const silent = {
    id: 'mcp_silent',
    name: 'silent',
    type: 'stdio',
    command: 'node',
    args: SILENT,
    env: {},
    cachedTools: [{ type: 'function', function: { name: 'wait_forever', description: 'Never answers', parameters: { type: 'object', properties: {} } } }],
  };
  return {
    'corvane/device_id.json': JSON.stringify({ deviceId: DEVICE, createdAt: Date.now() }),
    [`${dir}/models/models.json`]: JSON.stringify([model]),
    [`${dir}/models/selected_model_id.json`]: 'model_main',
    [`${dir}/mcp_tools/index.json`]: JSON.stringify(['mcp_silent']),
    [`${dir}/mcp_tools/mcp_silent.json`]: JSON.stringify(silent),
  };
}

// Processes whose command line names `file`: the servers this test started.
function processesRunning(file) {
  const found = [];
  for (const pid of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const cmdline = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const state = readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '')[0];
      if (cmdline.includes(file) && state !== 'Z') found.push(pid);
    } catch {
      // ended meanwhile
    }
  }
  return found;
}

const toolMessages = (req) => (req.body.messages ?? []).filter((m) => m.role === 'tool');

test('MCP servers: import, tool calls, time-out and removal', { timeout: 180_000 }, async () => {
  const provider = await startFakeProvider();
  provider.setHandler((req) => {
    const last = req.body.messages.at(-1);
    const user = [...req.body.messages].reverse().find((m) => m.role === 'user')?.content ?? '';
    if (last.role === 'tool') return answer({ content: user.includes('等待') ? '等待结束' : '回声已收到' });
    if (user.includes('等待')) return answer({ content: '', toolCalls: [{ id: 'call_wait', name: 'wait_forever', arguments: '{}' }] });
    return answer({ content: '', toolCalls: [{ id: 'call_echo', name: 'echo', arguments: JSON.stringify({ message: '你好 MCP' }) }] });
  });

  const p = await startProgram({ name: 'mcp', files: seed(provider.url) });
  const { driver, dataDir } = p;
  const click = (el) => jsClick(driver, el);
  const rightClick = (el) => pageRightClick(driver, el);
  const send = async (text) => {
    const input = await driver.findElement(By.css('textarea'));
    await driver.wait(() => input.isEnabled(), 60_000);
    await input.sendKeys(text, Key.ENTER);
  };
  const importText = async (text) => {
    await rightClick(await p.waitFor(By.css('[data-testid="model-manager"]')));
    await click(await p.waitFor(By.xpath("//*[@role='menuitem'][normalize-space(.)='添加 MCP']")));
    // The button takes the text at the dialog's next render: until then a click on it does nothing.
    const nextButton = await waitUntil('the pasted text taken', async () => {
      const area = await driver.findElement(By.css('textarea[placeholder="请粘贴 MCP 工具的 JSON 配置"]'));
      await driver.executeScript(
        `const t = arguments[0]; if (t.value === arguments[1]) return;
         const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
         set.call(t, arguments[1]); t.dispatchEvent(new Event('input', { bubbles: true }));`,
        area,
        text,
      );
      const button = await driver.findElement(By.xpath("//button[normalize-space(.)='下一步']"));
      return (await button.isEnabled()) ? button : null;
    });
    await click(nextButton);
    return p.waitFor(By.css('input[placeholder="例如: tavily"]'));
  };
  try {
    // A command that does not exist: the form stays, with the host's error and the name entered.
    await click(await p.waitFor(By.css('[title="市场"]')));
    await importText('{"mcpServers": {"missing": {"command": "corvane-no-such-program"}}}');
    await click(await driver.findElement(By.xpath("//button[normalize-space(.)='添加']")));
    const failure = await p.waitFor(By.css('[data-testid="mcp-form"] [role="alert"]'), 20_000);
    assert.equal(await failure.getText(), '启动进程失败: program not found');
    assert.equal(await (await driver.findElement(By.css('input[placeholder="例如: tavily"]'))).getAttribute('value'), 'missing');
    assert.equal((await driver.findElements(By.xpath("//*[@data-testid='extension-tile'][normalize-space(.)='missing']"))).length, 0);
    await click(await driver.findElement(By.xpath("//button[normalize-space(.)='取消']")));
    await waitUntil('form closed', async () => (await driver.findElements(By.css('[data-testid="mcp-form"]'))).length === 0);

    // Import through the dialog.
    const config = `{
      // the reference server
      "mcpServers": { "everything": { "command": "node", "args": ["${EVERYTHING}", "stdio"], "env": { "E2E_TOKEN": "${ENV_SECRET}" } } }
    }`;
    const name = await importText(config);
    assert.equal(await name.getAttribute('value'), 'everything');
    const add = await driver.findElement(By.xpath("//button[normalize-space(.)='添加']"));
    await driver.wait(() => add.isEnabled(), 5000);
    await click(add);
    await p.waitFor(By.xpath("//*[@data-testid='extension-tile'][normalize-space(.)='everything']"), 40_000);
    assert.ok(processesRunning(EVERYTHING).length > 0, 'the server runs once added');
    const mcpDir = path.join(dataDir, `user_${DEVICE}`, 'mcp_tools');
    const index = JSON.parse(readFileSync(path.join(mcpDir, 'index.json'), 'utf8'));
    assert.equal(index.length, 2);
    const storedText = readFileSync(path.join(mcpDir, `${index[1]}.json`), 'utf8');
    assert.ok(!storedText.includes(ENV_SECRET), 'env values are stored protected');
    assert.ok(JSON.parse(storedText).cachedTools.some((t) => t.function.name === 'echo'));

    // The model calls echo; its result reaches the next request and the panel.
    await click(await p.waitFor(By.css('[title="消息"]')));
    await click(await p.waitFor(By.xpath("//button[contains(., '新建')]")));
    await send('请回声');
    const second = await waitUntil('request after the echo call', () => provider.requests.find((r) => toolMessages(r).length > 0), 40_000);
    const offered = second.body.tools.map((t) => t.function.name);
    assert.ok(offered.includes('echo') && offered.includes('wait_forever'), offered.join(','));
    const toolMessage = toolMessages(second)[0];
    assert.equal(toolMessage.tool_call_id, 'call_echo');
    assert.match(toolMessage.content, /Echo: 你好 MCP/);
    await p.waitFor(By.xpath("//*[contains(., '回声已收到')]"));
    await click(await p.waitFor(By.css('[data-testid="collaboration-header"]')));
    await waitUntil('tool row in the panel', async () => {
      const rows = await driver.findElements(By.css('[data-testid="collaboration-event"]'));
      const texts = await Promise.all(rows.map((r) => r.getAttribute('textContent')));
      return texts.some((t) => t.includes('正在调用工具: echo'));
    });

    // The silent server: its kept tool starts it on first use; the call fails after 30 s.
    const before = provider.requests.length;
    const started = Date.now();
    await send('请等待');
    const failed = await waitUntil(
      'request after the time-out',
      () => provider.requests.slice(before).find((r) => toolMessages(r).some((m) => m.tool_call_id === 'call_wait')),
      60_000,
    );
    const elapsed = Date.now() - started;
    assert.ok(elapsed >= 29_000, `failed after ${elapsed} ms`);
    const waited = toolMessages(failed).find((m) => m.tool_call_id === 'call_wait');
    assert.deepEqual(JSON.parse(waited.content), { success: false, error: 'Error: MCP request timeout: tools/call' });

    // Removing the tile stops the server.
    await click(await p.waitFor(By.css('[title="市场"]')));
    await rightClick(await p.waitFor(By.xpath("//*[@data-testid='extension-tile'][normalize-space(.)='everything']")));
    await click(await p.waitFor(By.xpath("//*[@role='menuitem'][normalize-space(.)='删除']")));
    await waitUntil('tile gone', async () => (await driver.findElements(By.xpath("//*[@data-testid='extension-tile'][normalize-space(.)='everything']"))).length === 0);
    await waitUntil('server process gone', () => processesRunning(EVERYTHING).length === 0, 10_000);
    assert.deepEqual(JSON.parse(readFileSync(path.join(mcpDir, 'index.json'), 'utf8')), ['mcp_silent']);

    const log = readFileSync(path.join(here, '../artifacts/mcp.log'), 'utf8');
    assert.ok(!log.includes(ENV_SECRET) && !log.includes(EVERYTHING), 'no env value or argument in the log');
  } catch (err) {
    await p.screenshot('mcp-failure').catch(() => undefined);
    const text = await driver.executeScript('return document.body.innerText').catch(() => '');
    throw new Error(`${err.stack}\nprovider requests: ${provider.requests.length}\npage text: ${String(text).slice(0, 1500)}`);
  } finally {
    await p.stop().catch(() => undefined);
    await provider.close();
  }
});
