// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { modelOrchestration } from '../../data/models/ModelOrchestration';
import { AGIMemory } from '../memory/AGIMemory';
import { AGIToolsPlugin } from '../tools/AGIToolsPlugin';
import { BaseToolPlugin } from '../tools/BaseToolPlugin';
import { ToolPlatform } from '../tools/ToolPlatform';
import { ToolCategory } from '../tools/types';
import { answer, type FakeProvider } from '../testing/fakeProvider.mjs';
import { TEST_KEY, setUpHost, startProvider } from '../testing/engineHarness';
import { SubModelExecutor } from './SubModelExecutor';

let provider: FakeProvider;
const main = { modelId: 'main', modelName: 'Main', type: 'main' as const, callDepth: 0 };

class EchoPlugin extends BaseToolPlugin {
  readonly name = 'echo-tools';
  readonly description = 'echo';
  calls: unknown[] = [];
  constructor() {
    super();
    this.registerTool(
      { type: 'function', function: { name: 'echo', description: 'echo', parameters: { type: 'object', properties: {} } } },
      async (args, ctx) => {
        this.calls.push({ args, ctx });
        return { success: true, result: { echoed: args } };
      },
      ToolCategory.SYSTEM,
    );
  }
}

async function platformWith(echo = new EchoPlugin()) {
  const p = new ToolPlatform();
  p.registerPlugin(new AGIToolsPlugin());
  p.registerPlugin(echo);
  await p.initialize();
  return { p, echo };
}

beforeAll(async () => {
  provider = await startProvider();
});
afterAll(async () => {
  await provider.close();
});
beforeEach(async () => {
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  provider.requests.length = 0;
  await setUpHost(provider, ['main-model']);
  await modelOrchestration.addModel({ provider: 'Kimi', modelName: 'Code Expert', apiKey: TEST_KEY, baseUrl: provider.url });
});

describe('SubModelExecutor', () => {
  it('finds models by id, prefix and name forms; first record in list order wins', async () => {
    const { p } = await platformWith();
    const ex = new SubModelExecutor(new AGIMemory(), main, p, 'conv');
    const all = await modelOrchestration.getAllModels();
    const expert = all.find((m) => m.name === 'Code Expert')!;
    expect((await ex.getSubModel(expert.id))?.id).toBe(expert.id);
    expect((await ex.getSubModel('code-expert'))?.id).toBe(expert.id);
    expect((await ex.getSubModel('CODE EXPERT'))?.id).toBe(expert.id);
    expect(await ex.getSubModel('Code  Expert-x')).toBeNull();
    expect(await ex.execute({ model_id: 'nobody', task: 't' })).toEqual({ success: false, content: '', error: 'Model nobody not found' });
    expect(await ex.execute({ model_id: 'code-expert', task: undefined as unknown as string })).toMatchObject({ success: false });
    expect(provider.requests).toHaveLength(0);
  });

  it('runs tools, refuses repeats, and answers with the final text', async () => {
    const { p, echo } = await platformWith();
    const seq = [
      answer({
        toolCalls: [
          { id: 'a', name: 'echo', arguments: '{"x":1}' },
          { id: 'b', name: 'echo', arguments: ' {"x":1} ' },
          { id: 'c', name: 'echo', arguments: '{"x": 1}' },
        ],
      }),
      answer({ content: 'again', toolCalls: [{ id: 'd', name: 'echo', arguments: '{"x":1}' }] }),
      answer({ content: '完成' }),
    ];
    provider.setHandler(() => seq.shift()!);
    const memory = new AGIMemory();
    memory.createSubGrid('exec1', 'code-expert', 'code-expert', 'do it');
    const r = await new SubModelExecutor(memory, main, p, 'conv').execute({ model_id: 'code-expert', task: 'do it', context: '背景' });
    expect(r).toEqual({ success: true, content: '完成' });
    expect(echo.calls).toHaveLength(2);
    expect((echo.calls[0] as { ctx: { userId: string; conversationId: string; requestId: string } }).ctx).toMatchObject({
      userId: 'sub-model',
      conversationId: 'conv',
      requestId: expect.stringMatching(/^sub_\d+$/),
    });
    const second = provider.requests[1].body.messages;
    expect(second[0].content).toContain('以下上下文：\n背景\n');
    expect(second[2]).toMatchObject({ role: 'assistant', content: '', tool_calls: [{ id: 'a' }, { id: 'c' }] });
    expect(second.slice(3).map((m: { tool_call_id: string }) => m.tool_call_id)).toEqual(['a', 'c']);
    const third = provider.requests[2].body.messages;
    expect(third.at(-2)).toMatchObject({ role: 'assistant', content: 'again', tool_calls: [{ id: 'd' }] });
    expect(JSON.parse(third.at(-1).content)).toEqual({
      error: 'Tool call failed: Detected repeated calls with identical parameters. Please change parameters or stop calling.',
    });
    // Actions of a model found by name are filed in the grid opened for the call.
    expect(
      memory
        .getGrid('exec1')!
        .getActions()
        .map((a) => a.actionType),
    ).toEqual(['submodel_start', 'tool_call_start', 'tool_call_result', 'tool_call_start', 'tool_call_result', 'submodel_complete']);
  });

  it('ends after 15 model calls with the last text or the fixed text', async () => {
    const { p, echo } = await platformWith();
    let n = 0;
    provider.setHandler(() => answer({ toolCalls: [{ id: `t${n}`, name: 'echo', arguments: `{"n":${n++}}` }] }));
    const r = await new SubModelExecutor(new AGIMemory(), main, p, 'conv').execute({ model_id: 'code-expert', task: 'loop' });
    expect(r).toEqual({ success: true, content: 'Max tool call iterations reached' });
    expect(provider.requests).toHaveLength(15);
    expect(echo.calls).toHaveLength(14);
  });

  it('a failing model call fails the task with its message', async () => {
    const { p } = await platformWith();
    provider.setHandler(() => ({ status: 429, body: 'slow down' }));
    const r = await new SubModelExecutor(new AGIMemory(), main, p, 'conv').execute({ model_id: 'code-expert', task: 't' });
    expect(r).toEqual({ success: false, content: '', error: 'API request failed: 429 - slow down' });
  });

  it('the run stop ends a running sub-model', async () => {
    const { p } = await platformWith();
    const controller = new AbortController();
    provider.setHandler(() => ({ ...answer({ content: 'x'.repeat(50), deltas: 50, chunks: 50 }), delayMs: 20 }));
    const pending = new SubModelExecutor(new AGIMemory(), main, p, 'conv', controller.signal).execute({
      model_id: 'code-expert',
      task: 't',
    });
    setTimeout(() => controller.abort(), 60);
    const r = await pending;
    expect(r.success).toBe(false);
    await vi.waitFor(() => expect(provider.requests[0].aborted).toBe(true));
  });
});

describe('call_model tool', () => {
  it('offers the sub-models as an enum after initialisation and passes results on', async () => {
    const plugin = new AGIToolsPlugin();
    expect((plugin.getTools()[0].function.parameters as any).properties.model_id.enum).toBeUndefined();
    const notInjected = await plugin.handleCallModel({ model_id: 'm', task: 't' }, { userId: 'u', requestId: 'r', timestamp: 0 });
    expect(notInjected.error).toBe('Sub-model executor not initialized, please ensure AGIOrchestrator is properly initialized');
    plugin.setModelListProvider(async () => [{ id: 'm2', name: 'Kimi', description: 'Model ID: m2, Provider: Kimi' }]);
    plugin.setSubModelExecutor(async (id, task, _ctx, execId) =>
      task === 'bad' ? { success: false } : { success: true, content: `${id}:${execId}` },
    );
    await plugin.initialize();
    const modelId = (plugin.getTools()[0].function.parameters as any).properties.model_id;
    expect(modelId.enum).toEqual(['m2']);
    expect(modelId.description).toBe('Model ID to call. Available models:\n- m2: Kimi (Model ID: m2, Provider: Kimi)');
    const ctx = { userId: 'u', requestId: 'call_9', timestamp: 0 };
    expect(await plugin.handleCallModel({ model_id: 'x', task: 't' }, ctx)).toEqual({
      success: true,
      result: { model_id: 'x', content: 'x:call_9' },
    });
    expect(await plugin.handleCallModel({ model_id: 'x', task: 'bad' }, ctx)).toEqual({
      success: false,
      result: null,
      error: 'Sub-model call failed',
    });
  });
});
