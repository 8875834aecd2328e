// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { BaseToolPlugin } from './BaseToolPlugin';
import { ToolPlatform } from './ToolPlatform';
import { ToolCategory, type ToolDefinition, type ToolHandler } from './types';

const def = (name: string): ToolDefinition => ({
  type: 'function',
  function: { name, description: name, parameters: { type: 'object', properties: {} } },
});

class TestPlugin extends BaseToolPlugin {
  readonly description = 'test';
  initCount = 0;
  constructor(
    readonly name: string,
    tools: Record<string, ToolHandler>,
    private readonly init: () => Promise<void> = async () => undefined,
  ) {
    super();
    for (const [n, h] of Object.entries(tools)) this.registerTool(def(n), h, ToolCategory.SYSTEM);
  }
  protected async onInitialize() {
    this.initCount++;
    await this.init();
  }
}

const ok: ToolHandler = async (args) => ({ success: true, result: { echo: args } });
const call = (name: string, args = '{}') => ({ id: 'c1', type: 'function' as const, function: { name, arguments: args } });

describe('ToolPlatform', () => {
  it('executes by name with a completed context and a duration', async () => {
    const seen = vi.fn(ok);
    const p = new ToolPlatform();
    p.registerPlugin(new TestPlugin('a', { echo: seen }));
    expect((await p.executeTool(call('echo'))).error).toBe('Tool not found: echo');
    await p.initialize();
    const r = await p.executeTool(call('echo', '{"x":1}'), { userId: 'current-user', conversationId: 'c', requestId: 'r1' });
    expect(r).toMatchObject({ success: true, result: { echo: { x: 1 } } });
    expect(typeof r.duration).toBe('number');
    expect(seen.mock.calls[0][1]).toMatchObject({ userId: 'current-user', conversationId: 'c', requestId: 'r1' });
    const r2 = await p.executeTool(call('echo'));
    expect(seen.mock.calls[1][1].userId).toBe('anonymous');
    expect(seen.mock.calls[1][1].requestId).toMatch(/^req_\d+$/);
    expect(r2.success).toBe(true);
  });

  it.each([
    ['unknown tool', call('nope'), 'Tool not found: nope', false],
    ['empty arguments', call('echo', ''), 'Failed to parse arguments', false],
    ['throwing handler', call('boom'), 'kaput', true],
    ['throwing non-error', call('boom2'), 'Unknown error', true],
    ['handler failure passes through', call('fail'), 'nope', true],
  ])('%s', async (_l, c, error, hasDuration) => {
    const p = new ToolPlatform();
    p.registerPlugin(
      new TestPlugin('a', {
        echo: ok,
        boom: async () => {
          throw new Error('kaput');
        },
        boom2: async () => {
          throw 'x';
        },
        fail: async () => ({ success: false, result: null, error: 'nope' }),
      }),
    );
    await p.initialize();
    const r = await p.executeTool(c);
    expect(r.success).toBe(false);
    expect(r.error).toBe(error);
    expect(r.result).toBeNull();
    expect('duration' in r).toBe(hasDuration);
  });

  it('maps a clashing name to the plugin that finished initialising last', async () => {
    let release!: () => void;
    const slow = new TestPlugin('slow', { same: async () => ({ success: true, result: 'slow' }) }, () => new Promise((r) => (release = r)));
    const fast = new TestPlugin('fast', { same: async () => ({ success: true, result: 'fast' }) });
    const p = new ToolPlatform();
    p.registerPlugin(slow);
    p.registerPlugin(fast);
    const init = Promise.all([p.initialize(), p.initialize()]);
    await Promise.resolve();
    release();
    await init;
    expect(slow.initCount).toBe(1);
    expect((await p.getAllTools()).map((t) => t.function.name)).toEqual(['same', 'same']);
    expect((await p.executeTool(call('same'))).result).toBe('slow');
  });

  it('lists but cannot run the tools of a plugin whose initialisation failed; retries on the next platform', async () => {
    let fail = true;
    const plugin = new TestPlugin('flaky', { t: ok }, async () => {
      if (fail) throw new Error('init');
    });
    const p1 = new ToolPlatform();
    p1.registerPlugin(plugin);
    expect(p1.getAllToolsSync()).toEqual([]);
    expect((await p1.getAllTools()).length).toBe(1);
    expect(p1.getAllToolsSync().length).toBe(1);
    expect((await p1.executeTool(call('t'))).error).toBe('Tool not found: t');
    fail = false;
    const p2 = new ToolPlatform();
    p2.registerPlugin(plugin);
    expect((await (await p2.initialize(), p2.executeTool(call('t')))).success).toBe(true);
    const p3 = new ToolPlatform();
    p3.registerPlugin(plugin);
    await p3.initialize();
    expect(plugin.initCount).toBe(2);
    expect((await p3.executeTool(call('t'))).success).toBe(true);
  });

  it('tools changed after initialisation: listed, but not runnable / plugin answers not found', async () => {
    const plugin = new TestPlugin('a', { gone: ok });
    const p = new ToolPlatform();
    p.registerPlugin(plugin);
    await p.initialize();
    plugin.registerTool(def('late'), ok, ToolCategory.SYSTEM);
    plugin.unregisterTool('gone');
    expect((await p.getAllTools()).map((t) => t.function.name)).toEqual(['late']);
    expect((await p.executeTool(call('late'))).error).toBe('Tool not found: late');
    expect((await p.executeTool(call('gone'))).error).toBe('Tool not found: gone');
  });

  it('re-registering a tool keeps its place', () => {
    const plugin = new TestPlugin('a', { one: ok, two: ok });
    plugin.registerTool(def('one'), ok, ToolCategory.SYSTEM);
    expect(plugin.getTools().map((t) => t.function.name)).toEqual(['one', 'two']);
  });
});
