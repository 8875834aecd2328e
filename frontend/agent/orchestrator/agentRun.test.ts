// @vitest-environment node
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { useChatStore } from '../../data/chat/chatStore';
import { modelOrchestration } from '../../data/models/ModelOrchestration';
import { useAGIStore } from '../collaboration/AGIStore';
import { addUserMessage, processMessage } from '../messageProcessor';
import { StreamingStore } from '../streaming/streamingStore';
import { answer, errorReply, splitBytes, sseText, type FakeProvider, type FakeRequest, type FakeScript } from '../testing/fakeProvider.mjs';
import { TEST_KEY, setUpHost, startProvider, type EngineHarness } from '../testing/engineHarness';
import { AGIOrchestrator } from './AGIOrchestrator';
import { unifiedAgentOrchestrator } from './UnifiedAgentOrchestrator';
import { runSend } from '../../app/sendFlow';
import '../../app/runPlugins';

let provider: FakeProvider;
let h: EngineHarness;
let consoleText: string[];

beforeAll(async () => {
  provider = await startProvider();
});
afterAll(async () => {
  await provider.close();
});
beforeEach(() => {
  consoleText = [];
  for (const level of ['error', 'warn', 'log', 'info', 'debug'] as const) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => {
      consoleText.push(
        args.map((a) => (a instanceof Error ? `${a.message} ${a.stack}` : typeof a === 'string' ? a : JSON.stringify(a))).join(' '),
      );
    });
  }
  provider.requests.length = 0;
  AGIOrchestrator.clearPromptCache();
});
afterEach(() => {
  // The key never reaches the console, whatever the test did.
  expect(consoleText.join('\n')).not.toContain(TEST_KEY);
  vi.restoreAllMocks();
});

const chat = () => useChatStore.getState();

async function send(text: string, signal?: AbortSignal) {
  const sent = await addUserMessage({
    inputValue: text,
    setLoading: chat().setLoading,
    createConversation: chat().createConversation,
    activeConversationId: chat().activeConversationId,
    addMessage: chat().addMessage,
  });
  await processMessage({
    ...sent,
    modelId: h.models[0].id,
    addMessage: chat().addMessage,
    replaceMessage: chat().replaceMessage,
    signal,
  });
  return sent;
}

function reply(conversationId: string) {
  const list = chat().getMessages(conversationId);
  return list[list.length - 1];
}

function record(conversationId: string, index: number) {
  const key = [...h.host.files.keys()].find((k) => k.endsWith(`${conversationId}/collaboration_${String(index).padStart(3, '0')}.json`));
  return key ? { key, text: h.host.files.get(key)!, json: JSON.parse(h.host.files.get(key)!) } : null;
}

/** The ids of the replies started from now on. */
function replyIds(): string[] {
  const ids: string[] = [];
  const orig = StreamingStore.startStream.bind(StreamingStore);
  vi.spyOn(StreamingStore, 'startStream').mockImplementation((id, modelId) => {
    ids.push(id);
    return orig(id, modelId);
  });
  return ids;
}

const byModel = (handlers: Record<string, (req: FakeRequest, n: number) => FakeScript>) => {
  const counts: Record<string, number> = {};
  provider.setHandler((req) => {
    const name = req.body.model as string;
    counts[name] = (counts[name] ?? 0) + 1;
    return handlers[name](req, counts[name]);
  });
  return counts;
};

describe('one send, end to end', () => {
  beforeEach(async () => {
    h = await setUpHost(provider, ['main-model', 'helper-model']);
  });

  it('streams the reply into the streaming store, stores it, and writes the record', async () => {
    byModel({
      'main-model': () => ({ ...answer({ content: '# 标题\n\n一些 **Markdown** 文本', reasoning: '想', chunks: 13 }), delayMs: 5 }),
    });
    const seen: string[] = [];
    const orig = StreamingStore.updateContent.bind(StreamingStore);
    vi.spyOn(StreamingStore, 'updateContent').mockImplementation((id, u) => {
      seen.push(`${u.status}:${u.content}`);
      orig(id, u);
    });
    const { conversationId, userMessageId } = await send('  你好  ');
    const r = reply(conversationId);
    expect(r).toMatchObject({ role: 'assistant', content: '# 标题\n\n一些 **Markdown** 文本', reasoningContent: '想', status: 'sent' });
    expect(r._isStreaming).toBeUndefined();
    expect(seen.filter((s) => s.startsWith('streaming')).length).toBeGreaterThan(2);
    expect(seen.at(-1)).toBe('completed:# 标题\n\n一些 **Markdown** 文本');
    expect(StreamingStore.getStreamSnapshot(r.id).status).toBe('completed');

    const req = provider.requests[0];
    expect(req.body.messages.map((m: { role: string }) => m.role)).toEqual(['system', 'user']);
    expect(req.body.messages[1].content).toBe('你好');
    expect(req.body.messages[0].content).toContain('- **helper-model**（ID：`' + h.models[1].id + '`）');
    // call_model first, then the business tools of the plugin registered second.
    expect(req.body.tools.map((t: { function: { name: string } }) => t.function.name).slice(0, 11)).toEqual([
      'call_model',
      'list_files',
      'read_file',
      'write_file',
      'create_document',
      'delete_resource',
      'rename_resource',
      'copy_document',
      'create_folder',
      'get_or_create_folder',
      'move_resource',
    ]);

    const rec = record(conversationId, 0)!;
    expect(rec.text.startsWith('{\n  "timestamp"')).toBe(true);
    expect(rec.json).toMatchObject({ userMessageId, aiMessageId: r.id, userInput: '你好', finalResponse: r.content });
    expect(rec.json.stats).toMatchObject({ messageCount: 2, actionCount: 2, maxCallDepth: 0 });
    expect(useAGIStore.getState().sessions[r.id].status).toBe('completed');

    // The second exchange sees the first as history and writes index 1.
    await send('再来');
    const second = provider.requests[1].body.messages;
    expect(second.map((m: { role: string }) => m.role)).toEqual(['system', 'user', 'assistant', 'user']);
    expect(record(conversationId, 1)).not.toBeNull();
    expect(h.host.files.size).toBeGreaterThan(0);
    for (const [k, v] of h.host.files) if (!k.endsWith('models.json')) expect(v).not.toContain(TEST_KEY);
  });

  it('runs a call_model round to a second model and shows it in the session', async () => {
    const helperId = () => h.models[1].id;
    byModel({
      'main-model': (_req, n) =>
        n === 1
          ? answer({
              content: '我来委托。',
              toolCalls: [{ id: '', name: 'call_model', arguments: JSON.stringify({ model_id: helperId(), task: '翻译 hello' }) }],
            })
          : answer({ content: '结果：你好', finalNewline: false }),
      'helper-model': () => answer({ content: '你好' }),
    });
    const { conversationId } = await send('请翻译');
    const r = reply(conversationId);
    expect(r.content).toBe('我来委托。\n\n结果：你好');

    const mainRequests = provider.requests.filter((q) => q.body.model === 'main-model');
    const followUp = mainRequests[1].body.messages;
    const assistant = followUp[2];
    const tool = followUp[3];
    expect(assistant.tool_calls[0].id).toMatch(/^call_/);
    expect(tool).toEqual({
      role: 'tool',
      tool_call_id: assistant.tool_calls[0].id,
      content: JSON.stringify({ model_id: helperId(), content: '你好' }),
    });
    const sub = provider.requests.find((q) => q.body.model === 'helper-model')!.body;
    expect(sub.messages[0].content).toContain('没有额外的上下文');
    expect(sub.messages[1]).toEqual({ role: 'user', content: '翻译 hello' });

    const session = useAGIStore.getState().sessions[r.id];
    expect(session.status).toBe('completed');
    expect(session.events.map((e) => e.type)).toEqual(
      expect.arrayContaining([
        'intent_analyzed',
        'response_generating',
        'submodel_called',
        'decision_made',
        'tool_executing',
        'tool_completed',
        'submodel_completed',
      ]),
    );
    expect(session.events.find((e) => e.type === 'submodel_completed')!.actor).toMatchObject({ type: 'sub', modelName: 'helper-model' });
    const rec = record(conversationId, 0)!.json;
    expect(rec.collaboration.subModelExecutions).toEqual([
      expect.objectContaining({ status: 'completed', result: '你好', task: '翻译 hello' }),
    ]);
    expect(rec.stats.maxCallDepth).toBe(1);
    expect(
      rec.collaboration.actions.filter((a: { gridType: string }) => a.gridType === 'sub').map((a: { type: string }) => a.type),
    ).toEqual(['submodel_start', 'submodel_complete']);
  });

  it("an answer whose body ends without a line feed does not swallow the next answer's first line", async () => {
    const ev = (delta: object) => ({ choices: [{ index: 0, delta }] });
    byModel({
      'main-model': (_r, n) =>
        n === 1
          ? {
              status: 200,
              chunks: splitBytes(
                sseText(
                  [
                    ev({ tool_calls: [{ index: 0, id: 'c1', function: { name: 'nothing_here', arguments: '{}' } }] }),
                    ev({ content: '尾巴' }),
                  ],
                  {
                    done: false,
                    finalNewline: false,
                  },
                ),
                3,
              ),
            }
          : { status: 200, chunks: splitBytes(sseText([ev({ content: '开头' })]), 2) },
    });
    const { conversationId } = await send('glue');
    expect(reply(conversationId).content).toBe('尾巴\n\n开头');
  });

  it('keeps the rounds of one reply apart, so a round that starts with a heading shows it; live and stored agree', async () => {
    byModel({
      'main-model': (_r, n) =>
        n === 1
          ? answer({ content: '我请助手整理一下。', toolCalls: [{ id: 'c1', name: 'no_such_tool', arguments: '{}' }] })
          : n === 2
            ? answer({ toolCalls: [{ id: 'c2', name: 'no_such_tool', arguments: '{}' }] })
            : answer({ content: '## 结果\n\n完成。', chunks: 7 }),
    });
    const ids = replyIds();
    let live = '';
    const orig = StreamingStore.updateContent.bind(StreamingStore);
    vi.spyOn(StreamingStore, 'updateContent').mockImplementation((id, u) => {
      live = u.content ?? live;
      return orig(id, u);
    });
    const { conversationId } = await send('整理');
    const want = '我请助手整理一下。\n\n## 结果\n\n完成。';
    expect(live).toBe(want);
    expect(reply(conversationId).content).toBe(want);
    expect(StreamingStore.getStreamSnapshot(ids[0])?.content).toBe(want);
    const storedKey = [...h.host.files.keys()].find((k) => k.endsWith(`${conversationId}/messages.json`))!;
    expect(JSON.parse(h.host.files.get(storedKey)!).at(-1).content).toBe(want);
    // The model is sent each round's own text, without the separator.
    const sent = provider.requests.at(-1)!.body.messages as { role: string; content: string }[];
    expect(sent.filter((m) => m.role === 'assistant').map((m) => m.content)).toEqual(['我请助手整理一下。', '']);
  });

  it('stops after 50 rounds of tool calls and still completes', async () => {
    byModel({ 'main-model': (_r, n) => answer({ toolCalls: [{ id: `c${n}`, name: 'no_such_tool', arguments: '{}' }] }) });
    const { conversationId } = await send('loop');
    expect(provider.requests.length).toBe(50);
    const last = provider.requests[49].body.messages;
    expect(last.filter((m: { role: string }) => m.role === 'tool').length).toBe(49);
    expect(last.at(-1).content).toBe(JSON.stringify({ success: false, error: 'Tool not found: no_such_tool' }));
    const r = reply(conversationId);
    expect(r.content).toBe('');
    expect(useAGIStore.getState().sessions[r.id].status).toBe('completed');
    const rec = record(conversationId, 0)!.json;
    expect(rec.finalResponse).toBe('');
    // A tool that failed does not show as done.
    const callTool = rec.collaboration.actions.find((a: { type: string }) => a.type === 'call_tool');
    expect(callTool.status).toBe('failed');
  });

  it('a provider error fails the send, the session and the stream entry, and still writes the record', async () => {
    const started = replyIds();
    byModel({ 'main-model': () => errorReply(500, `upstream exploded, key=${TEST_KEY}`) });
    const err = await send('hi').catch((e: Error) => e);
    expect(err).toBeInstanceOf(Error);
    expect((err as Error).message).toBe('API request failed: 500 - upstream exploded, key=***');
    const conversationId = chat().activeConversationId!;
    // The empty placeholder is gone; its streaming entry and session tell the failure.
    expect(
      chat()
        .getMessages(conversationId)
        .map((m) => m.role),
    ).toEqual(['user']);
    const placeholderId = started.at(-1)!;
    expect(StreamingStore.getStreamSnapshot(placeholderId).status).toBe('error');
    const session = useAGIStore.getState().sessions[placeholderId];
    expect(session).toMatchObject({ status: 'failed', error: (err as Error).message });
    const rec = record(conversationId, 0)!;
    expect(rec.json.finalResponse).toBe('');
    expect(rec.json.collaboration.actions.at(-1).type).toBe('error');
    expect(rec.json.collaboration.actions.find((a: { type: string }) => a.type === 'main_model_thinking').status).toBe('running');
    expect(rec.text).not.toContain(TEST_KEY);

    byModel({ 'main-model': () => answer({ content: 'ok' }) });
    await send('again');
    expect(provider.requests.at(-1)!.body.messages.map((m: { role: string }) => m.role)).toEqual(['system', 'user', 'user']);
  });

  it('stop mid-stream keeps the text so far and is no failure', async () => {
    const controller = new AbortController();
    byModel({ 'main-model': () => ({ ...answer({ content: 'A'.repeat(40), deltas: 40, chunks: 40 }), delayMs: 20 }) });
    const orig = StreamingStore.updateContent.bind(StreamingStore);
    vi.spyOn(StreamingStore, 'updateContent').mockImplementation((id, u) => {
      orig(id, u);
      if (u.content.length >= 3) controller.abort();
    });
    const { conversationId } = await send('stop me', controller.signal);
    const r = reply(conversationId);
    expect(r.content.length).toBeGreaterThanOrEqual(3);
    expect(r.content.length).toBeLessThan(40);
    expect(StreamingStore.getStreamSnapshot(r.id).status).toBe('completed');
    await vi.waitFor(() => expect(useAGIStore.getState().sessions[r.id].status).toBe('failed'));
    await vi.waitFor(() => expect(record(conversationId, 0)).not.toBeNull());
  });

  it('limits call_model nesting inside sub-models', async () => {
    const helperId = h.models[1].id;
    const callHelper = (task: string) =>
      answer({ toolCalls: [{ id: '', name: 'call_model', arguments: JSON.stringify({ model_id: helperId, task }) }] });
    byModel({
      'main-model': (req) => (req.body.messages.at(-1).role === 'tool' ? answer({ content: 'main done' }) : callHelper('level 1')),
      'helper-model': (req) => {
        const last = req.body.messages.at(-1);
        if (last.role === 'tool') return answer({ content: `helper saw ${last.content}` });
        return callHelper(`deeper than ${last.content}`);
      },
    });
    const { conversationId } = await send('nest');
    expect(reply(conversationId).content).toBe('main done');
    const toolMessages = provider.requests.flatMap((q) => q.body.messages.filter((m: { role: string }) => m.role === 'tool'));
    expect(toolMessages.some((m: { content: string }) => m.content.includes('call_model nesting limit reached (2)'))).toBe(true);
    expect(provider.requests.filter((q) => q.body.model === 'helper-model')).toHaveLength(4);
  });

  it('runs without a collaboration index never replace an earlier record', async () => {
    byModel({ 'main-model': () => answer({ content: 'x' }) });
    const { conversationId } = await send('first');
    for (const n of [1, 2]) {
      const aiMessageId = `msg_mission_${n}`;
      StreamingStore.startStream(aiMessageId, h.models[0].id);
      await unifiedAgentOrchestrator.process({
        conversationId,
        messageContent: `mission ${n}`,
        modelId: h.models[0].id,
        userMessageId: 'mission_abc',
        aiMessageId,
        addMessage: chat().addMessage,
        replaceMessage: chat().replaceMessage,
      });
    }
    expect(record(conversationId, 0)!.json.userInput).toBe('first');
    expect(record(conversationId, 1)!.json.userInput).toBe('mission 1');
    expect(record(conversationId, 2)!.json).toMatchObject({ userInput: 'mission 2', userMessageId: 'mission_abc' });

    // The user's next request counts index 1, which a mission run holds: it takes the next free one instead.
    await send('second');
    await vi.waitFor(() => expect(record(conversationId, 3)?.json.userInput).toBe('second'));
    expect(record(conversationId, 1)!.json.userInput).toBe('mission 1');
  });

  it('no model selected: the user message stays and the error names the missing model', async () => {
    await modelOrchestration.deleteModel(h.models[0].id);
    const err = await send('hi').catch((e: Error) => e);
    expect((err as Error).message).toBe('请先添加模型。点击侧边栏的模型图标添加您的 AI 模型。');
    const list = chat().getMessages(chat().activeConversationId!);
    expect(list.map((m) => m.role)).toEqual(['user']);
  });
});

describe('system prompt cache', () => {
  beforeEach(async () => {
    h = await setUpHost(provider, ['main-model']);
    byModel({ 'main-model': () => answer({ content: 'x' }) });
  });

  it('reuses the prompt within 60 s for the same main model, rebuilds after', async () => {
    const t0 = Date.now();
    const now = vi.spyOn(Date, 'now').mockReturnValue(t0);
    await send('one');
    await modelOrchestration.addModel({ provider: 'DeepSeek', modelName: 'late-model', apiKey: TEST_KEY, baseUrl: provider.url });
    now.mockReturnValue(t0 + 59_999);
    await send('two');
    now.mockReturnValue(t0 + 59_999 + 60_000);
    await send('three');
    const prompts = provider.requests.map((q) => q.body.messages[0].content as string);
    expect(prompts[1]).toBe(prompts[0]);
    expect(prompts[0]).toContain('没有可用的子模型');
    expect(prompts[2]).toContain('late-model');
  });
});

describe('provider streams as real servers send them', () => {
  beforeEach(async () => {
    h = await setUpHost(provider, ['main-model']);
  });

  const ev = (delta: object) => ({ choices: [{ index: 0, delta }] });
  const apiKeyError = {
    error: { message: `Incorrect API key provided: ${TEST_KEY}.`, type: 'invalid_request_error', code: 'invalid_api_key' },
  };
  const cases: { label: string; text: string; replies: string[] }[] = [
    {
      label: 'an error object first',
      text: sseText([apiKeyError]),
      replies: ['抱歉，AI 服务暂时不可用。错误：Model stream reported an error: Incorrect API key provided: ***.，'],
    },
    {
      label: 'an error object after some text',
      text: sseText([ev({ content: '已经写了' }), { error: { message: 'overloaded' } }], { done: false }),
      replies: ['已经写了', '抱歉，AI 服务暂时不可用。错误：Model stream reported an error: overloaded，'],
    },
    {
      label: 'an error as text',
      text: 'data: {"error":"rate limited"}\n\n',
      replies: ['抱歉，AI 服务暂时不可用。错误：Model stream reported an error: rate limited，'],
    },
    {
      label: 'data: without the space',
      text: sseText([ev({ content: '无空格' }), ev({ content: '也行' })]).replace(/data: /g, 'data:'),
      replies: ['无空格也行'],
    },
    {
      label: 'mixed line ends',
      text: `data: ${JSON.stringify(ev({ content: 'a' }))}\r\n\r\ndata:${JSON.stringify(ev({ content: 'b' }))}\n\ndata: [DONE]\r\n`,
      replies: ['ab'],
    },
  ];

  it.each(cases)('$label', async ({ text, replies }) => {
    byModel({ 'main-model': () => ({ status: 200, chunks: splitBytes(text, 5) }) });
    await chat().createConversation();
    const conversationId = chat().activeConversationId!;
    await runSend('hi', {
      activeConversationId: conversationId,
      activeModelId: h.models[0].id,
      signal: new AbortController().signal,
      setLoading: chat().setLoading,
      createConversation: chat().createConversation,
      addMessage: chat().addMessage,
      replaceMessage: chat().replaceMessage,
      addUserMessage,
      processMessage,
    });
    const shown = chat().getMessages(conversationId);
    expect(shown.slice(1).map((m) => m.content)).toEqual(replies);
    const storedKey = [...h.host.files.keys()].find((k) => k.endsWith(`${conversationId}/messages.json`))!;
    const stored = JSON.parse(h.host.files.get(storedKey)!) as { role: string; content: string; _isStreaming?: boolean }[];
    expect(stored.map((m) => m.content)).toEqual(['hi', ...replies]);
    expect(stored.filter((m) => m._isStreaming)).toEqual([]);
    expect(h.host.files.get(storedKey)).not.toContain(TEST_KEY);
    const failed = replies.at(-1)!.startsWith('抱歉');
    const session = Object.values(useAGIStore.getState().sessions).at(-1)!;
    expect(session.status).toBe(failed ? 'failed' : 'completed');
    if (failed) expect(replies.at(-1)).toContain(session.error!);
  });
});
