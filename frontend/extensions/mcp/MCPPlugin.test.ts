import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../../test-support/fakeHost';
import { storageProvider } from '../../data/storage/HostStorageProvider';
import { logger } from '../../data/logging/logger';
import { MCPPlugin } from './MCPPlugin';
import { getMCPToolRepository } from './MCPToolRepository';
import { defaultBehaviour, FakeMcpServers, type Behaviour } from './testing/fakeMcpServers';
import type { MCPToolConfig } from './types';

let host: FakeHost;
let servers: FakeMcpServers;
let plugin: MCPPlugin;
let dir: string;

const ECHO = { name: 'echo', description: 'Echoes', inputSchema: { type: 'object', properties: { message: { type: 'string' } } } };

const config = (id: string, over: Partial<MCPToolConfig> = {}): MCPToolConfig => ({
  id,
  name: `server ${id}`,
  type: 'stdio',
  command: 'node',
  args: 'server.js',
  env: {},
  ...over,
});

const ctx = { userId: 'u', requestId: 'r', timestamp: 0 };

beforeEach(async () => {
  host = installFakeHost();
  servers = new FakeMcpServers(host);
  plugin = new MCPPlugin();
  dir = `user_${await storageProvider.getDeviceId()}/mcp_tools`;
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  logger.setLevel('warn');
});

describe('MCPPlugin adding a server', () => {
  it('starts it, completes the handshake, registers and saves its tools', async () => {
    servers.behaviourFor = () => defaultBehaviour([ECHO, { name: 'bare' }]);
    const ok = await plugin.addMcpTool(config('mcp_1', { args: '-y  pkg   --flag', env: { TOKEN: 't0k' } }));
    expect(ok).toBe(true);
    expect(servers.spawned[0]).toEqual({ processId: 'mcp_1', command: 'node', args: ['-y', 'pkg', '--flag'], envVars: { TOKEN: 't0k' } });
    expect(servers.methods()).toEqual(['initialize', 'notifications/initialized', 'tools/list']);
    const init = servers.sent[0];
    expect(init.params).toEqual({ protocolVersion: '2024-11-05', capabilities: {}, clientInfo: { name: 'orvel-agent', version: '1.0.0' } });
    expect(servers.sent[1].id).toBeUndefined();
    expect(plugin.getTools()).toEqual([
      { type: 'function', function: { name: 'echo', description: 'Echoes', parameters: ECHO.inputSchema } },
      { type: 'function', function: { name: 'bare', description: '', parameters: { type: 'object', properties: {} } } },
    ]);
    const saved = host.readJson<MCPToolConfig>(`${dir}/mcp_1.json`)!;
    expect(saved.cachedTools).toHaveLength(2);
    expect(saved.env.TOKEN).toMatch(/^dpapi:/);
    expect(host.readJson(`${dir}/index.json`)).toEqual(['mcp_1']);
  });

  it('is still added, with no tools, when the server never answers; a failed start adds nothing', async () => {
    vi.useFakeTimers();
    servers.behaviourFor = () => () => 'silent';
    const pending = plugin.addMcpTool(config('mcp_2'));
    await vi.advanceTimersByTimeAsync(30_000);
    expect(await pending).toBe(true);
    expect(host.readJson<MCPToolConfig>(`${dir}/mcp_2.json`)!.cachedTools).toEqual([]);
    vi.useRealTimers();

    expect(await plugin.addMcpTool(config('mcp_3', { command: 'missing-program' }))).toBe(false);
    expect(host.read(`${dir}/mcp_3.json`)).toBeUndefined();
    expect(plugin.toolInstances.has('mcp_3')).toBe(false);
  });
});

describe('MCPPlugin first initialisation and tool calls', () => {
  async function seed(...configs: MCPToolConfig[]) {
    for (const c of configs) await getMCPToolRepository().saveTool(c);
  }

  it('registers kept tools without starting; the first call starts and handshakes; empty kept lists start at once', async () => {
    const kept = config('mcp_a', { cachedTools: [{ type: 'function', function: { name: 'echo', description: '', parameters: {} } }] });
    await seed(kept, config('mcp_b', { cachedTools: [] }));
    servers.behaviourFor = (id) =>
      defaultBehaviour(id === 'mcp_b' ? [{ name: 'fresh' }] : [ECHO], (_n, args) => ({ content: `got ${JSON.stringify(args)}` }));
    await Promise.all([plugin.initialize(), plugin.initialize()]);
    expect(servers.spawned.map((s) => s.processId)).toEqual(['mcp_b']);
    expect(host.readJson<MCPToolConfig>(`${dir}/mcp_b.json`)!.cachedTools![0].function.name).toBe('fresh');
    expect(plugin.getTools().map((t) => t.function.name)).toEqual(['echo', 'fresh']);

    // Two calls at once start the server once.
    const [r1, r2] = await Promise.all([plugin.execute('echo', { message: 'hi' }, ctx), plugin.execute('echo', { message: 'yo' }, ctx)]);
    expect(r1).toEqual({ success: true, result: 'got {"message":"hi"}' });
    expect(r2.success).toBe(true);
    expect(servers.spawned.filter((s) => s.processId === 'mcp_a')).toHaveLength(1);
    expect(servers.methods('mcp_a')).toEqual(['initialize', 'notifications/initialized', 'tools/call', 'tools/call']);
  });

  it('turns results, error replies, isError and start failures into tool results', async () => {
    let result: unknown;
    servers.behaviourFor = (id) => {
      const base = defaultBehaviour([ECHO], () => result);
      if (id === 'mcp_err')
        return (m) =>
          m.method === 'tools/call'
            ? { reply: { jsonrpc: '2.0', id: m.id, error: { code: -32601, message: 'Method not found' } } }
            : base(m);
      return base;
    };
    await plugin.addMcpTool(config('mcp_r'));
    const cases: Array<[unknown, unknown]> = [
      [{ content: [{ type: 'text', text: 'a' }] }, { success: true, result: '[{"type":"text","text":"a"}]' }],
      [{ content: 'plain' }, { success: true, result: 'plain' }],
      [{ other: 1 }, { success: true, result: '{"other":1}' }],
      [
        { content: [{ type: 'text', text: 'bad input' }], isError: true },
        { success: false, result: null, error: 'bad input' },
      ],
    ];
    for (const [given, expected] of cases) {
      result = given;
      expect(await plugin.execute('echo', {}, ctx)).toEqual(expected);
    }
    await plugin.addMcpTool(config('mcp_err'));
    expect(await plugin.execute('echo', {}, ctx)).toEqual({ success: false, result: null, error: 'MCP error -32601: Method not found' });

    // A kept server whose program cannot be started.
    await getMCPToolRepository().saveTool(
      config('mcp_gone', {
        command: 'missing-program',
        cachedTools: [{ type: 'function', function: { name: 'lost', description: '', parameters: {} } }],
      }),
    );
    await plugin.initialize();
    expect(await plugin.execute('lost', {}, ctx)).toEqual({
      success: false,
      result: null,
      error: 'Failed to start process: 启动进程失败: program not found',
    });
  });

  it('sends the arguments as given unless they are a real {name, arguments} wrapper', async () => {
    const seen: unknown[] = [];
    servers.behaviourFor = () => defaultBehaviour([ECHO], (_n, args) => (seen.push(args), { content: 'ok' }));
    await plugin.addMcpTool(config('mcp_w'));
    const cases: Array<[unknown, unknown]> = [
      [{ message: 'x' }, { message: 'x' }],
      [{ name: 'echo', arguments: { message: 'in' } }, { message: 'in' }],
      [
        { name: 'Bob', greeting: 'hi' },
        { name: 'Bob', greeting: 'hi' },
      ],
      [
        { arguments: 'text', other: 1 },
        { arguments: 'text', other: 1 },
      ],
      [[1, 2], {}],
    ];
    for (const [given] of cases) await plugin.execute('echo', given, ctx);
    expect(seen).toEqual(cases.map(([, sent]) => sent));
    expect(servers.sent.filter((m) => m.method === 'tools/call').every((m) => (m.params as { name: string }).name === 'echo')).toBe(true);
  });
});

describe('MCPPlugin replies', () => {
  it('settles a reply that arrives before its id is known; a message with a method is never a reply', async () => {
    const behaviour: Behaviour = (m) => {
      if (m.method !== 'tools/call') return defaultBehaviour([ECHO])(m);
      // The server first sends its own request under the same id, then the real reply, both early.
      servers.emit(m.processId, { jsonrpc: '2.0', id: m.id, method: 'sampling/createMessage', params: {} });
      return { reply: { jsonrpc: '2.0', id: m.id, result: { content: 'early' } }, early: true };
    };
    servers.behaviourFor = () => behaviour;
    await plugin.addMcpTool(config('mcp_e'));
    expect(await plugin.execute('echo', {}, ctx)).toEqual({ success: true, result: 'early' });
  });

  it('fails a request without a reply after 30 seconds and ignores the late reply', async () => {
    servers.behaviourFor = () => (m) => (m.method === 'tools/call' ? 'silent' : defaultBehaviour([ECHO])(m));
    await plugin.addMcpTool(config('mcp_t'));
    vi.useFakeTimers();
    const call = plugin.execute('echo', {}, ctx);
    await vi.advanceTimersByTimeAsync(29_999);
    let settled = false;
    void call.then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await call).toEqual({ success: false, result: null, error: 'Error: MCP request timeout: tools/call' });
    servers.emit('mcp_t', { jsonrpc: '2.0', id: 2, result: {} });
    expect(plugin.pendingRequests.get('mcp_t')!.size).toBe(0);
  });
});

describe('MCPPlugin servers that ask, exit or flood', () => {
  it("answers a server's own requests: ping with an empty result, any other with method not found", async () => {
    servers.behaviourFor = () => defaultBehaviour([ECHO]);
    await plugin.addMcpTool(config('mcp_q'));
    servers.emit('mcp_q', { jsonrpc: '2.0', id: 'p1', method: 'ping' });
    for (const [i, method] of ['roots/list', 'sampling/createMessage', 'elicitation/create'].entries()) {
      servers.emit('mcp_q', { jsonrpc: '2.0', id: i, method, params: {} });
    }
    servers.emit('mcp_q', { jsonrpc: '2.0', method: 'notifications/progress', params: {} });
    await vi.waitFor(() => expect(servers.answered).toHaveLength(4));
    const notFound = { result: null, error: { code: -32601, message: 'Method not found' } };
    expect(servers.answered).toEqual([
      { processId: 'mcp_q', id: 'p1', result: {}, error: null },
      { processId: 'mcp_q', id: 0, ...notFound },
      { processId: 'mcp_q', id: 1, ...notFound },
      { processId: 'mcp_q', id: 2, ...notFound },
    ]);
  });

  it('fails waiting calls at once when the output ends or a line is dropped, naming why', async () => {
    // tools/call answers only when asked to, so the first call of each server waits.
    const behaviour: Behaviour = (m) => {
      const args = (m.params as { arguments?: { answer?: boolean } }).arguments;
      if (m.method === 'tools/call') return args?.answer ? { reply: { jsonrpc: '2.0', id: m.id, result: { content: 'fine' } } } : 'silent';
      return defaultBehaviour([ECHO])(m);
    };
    servers.behaviourFor = () => behaviour;
    const cases: Array<[string, unknown, string, unknown]> = [
      ['mcp-exit', { code: 3, signal: null }, 'Error: MCP server exited (exit code 3): tools/call', 'ended'],
      ['mcp-exit', { code: null, signal: 9 }, 'Error: MCP server exited (signal 9): tools/call', 'ended'],
      ['mcp-exit', { code: null, signal: null }, 'Error: MCP server closed its output: tools/call', 'ended'],
      ['mcp-overflow', { limit: 64 * 2 ** 20 }, 'Error: MCP server line over 64 MiB dropped: tools/call', 'works'],
    ];
    for (const [i, [event, payload, text, after]] of cases.entries()) {
      const plugin = new MCPPlugin();
      await plugin.addMcpTool(config(`mcp_x${i}`));
      const waiting = [plugin.execute('echo', {}, ctx), plugin.execute('echo', {}, ctx)];
      await vi.waitFor(() => expect(plugin.pendingRequests.get(`mcp_x${i}`)!.size).toBe(2));
      servers.emit(`mcp_x${i}`, payload, event);
      for (const call of waiting) expect(await call).toEqual({ success: false, result: null, error: text });
      // After the end nothing can answer, so a later call fails at once too; after a dropped line the
      // server goes on.
      const later = await plugin.execute('echo', { answer: true }, ctx);
      expect(later).toEqual(after === 'ended' ? { success: false, result: null, error: text } : { success: true, result: 'fine' });
    }
  });
});

describe('MCPPlugin tool names and removal', () => {
  it('gives names providers would refuse or built-in names a stable alias; the server gets the original', async () => {
    servers.behaviourFor = () => defaultBehaviour([{ name: 'call_model' }, { name: 'search.web' }, { name: 'x'.repeat(80) }]);
    await plugin.addMcpTool(config('mcp_n'));
    const names = plugin.getTools().map((t) => t.function.name);
    expect(names[0]).toBe('mcp_call_model');
    expect(names[1]).toMatch(/^search_web_[0-9a-z]+$/);
    for (const n of names) expect(n).toMatch(/^[a-zA-Z0-9_-]{1,64}$/);
    const again = new MCPPlugin();
    await again.addMcpTool(config('mcp_n2'));
    expect(again.getTools().map((t) => t.function.name)).toEqual(names);
    await plugin.execute(names[1], {}, ctx);
    expect((servers.sent.at(-1)!.params as { name: string }).name).toBe('search.web');
  });

  it("removing one server never removes another's tools, and kills only its own process", async () => {
    servers.behaviourFor = (id) =>
      defaultBehaviour(id === 'mcp_1' ? [ECHO, { name: 'only1' }] : [ECHO], (name) => ({ content: `${name}` }));
    await plugin.addMcpTool(config('mcp_1'));
    await plugin.addMcpTool(config('mcp_2'));
    expect(await plugin.removeMcpTool('mcp_2')).toBe(true);
    expect(servers.killed).toEqual(['mcp_2']);
    expect(
      plugin
        .getTools()
        .map((t) => t.function.name)
        .sort(),
    ).toEqual(['echo', 'only1']);
    await plugin.execute('echo', {}, ctx);
    expect(servers.sent.at(-1)!.processId).toBe('mcp_1');
    expect(host.listenerCount('mcp-response-mcp_2')).toBe(0);
    expect(await plugin.removeMcpTool('mcp_2')).toBe(false);
  });

  it('removing a kept server that never started warns about the kill and answers true', async () => {
    await getMCPToolRepository().saveTool(
      config('mcp_k', { cachedTools: [{ type: 'function', function: { name: 'k', description: '', parameters: {} } }] }),
    );
    await plugin.initialize();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(await plugin.removeMcpTool('mcp_k')).toBe(true);
    expect(String(warn.mock.calls[0][0])).toContain('[MCPPlugin] Kill process failed (may have already exited):');
    expect(plugin.hasTool('k')).toBe(false);
  });
});

it('no log line carries an environment value or an argument', async () => {
  logger.setLevel('debug');
  const lines: string[] = [];
  for (const level of ['debug', 'info', 'warn', 'error'] as const) {
    vi.spyOn(console, level).mockImplementation(
      (...a: unknown[]) => void lines.push(a.map((x) => (typeof x === 'string' ? x : JSON.stringify(x))).join(' ')),
    );
  }
  servers.behaviourFor = () => defaultBehaviour([ECHO]);
  await plugin.addMcpTool(config('mcp_s', { args: '--api-key sk-ARG-SECRET', env: { KEY: 'ENV-SECRET' } }));
  await plugin.addMcpTool(config('mcp_s2', { command: 'missing-program', args: '--api-key sk-ARG-SECRET', env: { KEY: 'ENV-SECRET' } }));
  await plugin.execute('echo', { message: 'm' }, ctx);
  expect(lines.length).toBeGreaterThan(0);
  expect(lines.join('\n')).not.toMatch(/ARG-SECRET|ENV-SECRET/);
});
