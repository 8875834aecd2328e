// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { useChatStore } from '../data/chat/chatStore';
import { modelOrchestration } from '../data/models/ModelOrchestration';
import { AGIOrchestrator } from '../agent/orchestrator/AGIOrchestrator';
import { answer, type FakeProvider } from '../agent/testing/fakeProvider.mjs';
import { setUpHost, startProvider, type EngineHarness } from '../agent/testing/engineHarness';
import { makeMission } from '../test-support/fakeMissions';
import { missionExecutionService } from './MissionExecutionService';
import '../app/runPlugins';

let provider: FakeProvider;
let h: EngineHarness;
let logged: string[];

beforeAll(async () => {
  provider = await startProvider();
});
afterAll(async () => {
  await provider.close();
});
beforeEach(async () => {
  logged = [];
  for (const level of ['error', 'warn'] as const) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => {
      logged.push(args.map(String).join(' '));
    });
  }
  provider.requests.length = 0;
  AGIOrchestrator.clearPromptCache();
  h = await setUpHost(provider);
});

const chat = () => useChatStore.getState();

/** Two conversations, the second one active, with one stored exchange in the first. */
async function twoConversations() {
  await chat().createConversation();
  const target = chat().activeConversationId!;
  await chat().addMessage(target, { role: 'user', content: '早先的问题' });
  await chat().addMessage(target, { role: 'assistant', content: '早先的回答' });
  await chat().createConversation();
  const other = chat().activeConversationId!;
  return { target, other };
}

function collaborationFiles(conversationId: string) {
  return [...h.host.files.keys()].filter((k) => k.includes(`/${conversationId}/collaboration_`)).sort();
}

describe('executeMission', () => {
  it('adds one assistant reply to the mission conversation, without history or user message, and stores it', async () => {
    const { target, other } = await twoConversations();
    provider.setHandler(() => answer({ content: '巡检完成：一切正常' }));
    const mission = makeMission({ conversation_id: target, workflow: { prompt: '检查服务状态' } });
    await missionExecutionService.executeMission(mission);

    const messages = chat().getMessages(target);
    expect(messages.map((m) => m.role)).toEqual(['user', 'assistant', 'assistant']);
    expect(messages[2]).toMatchObject({ content: '巡检完成：一切正常', modelId: h.models[0].id, status: 'sent' });
    expect(messages[2].id).toMatch(/^msg_\d+_[0-9a-z]{7}$/);
    expect(chat().getMessages(other)).toEqual([]);
    const stored = [...h.host.files].find(([k]) => k.endsWith(`${target}/messages.json`))![1];
    expect(JSON.parse(stored).at(-1).content).toBe('巡检完成：一切正常');

    const sent = provider.requests[0].body.messages;
    expect(sent.map((m: { role: string }) => m.role)).toEqual(['system', 'user']);
    expect(sent[1].content).toBe('检查服务状态');
    const tools = provider.requests[0].body.tools.map((t: { function: { name: string } }) => t.function.name);
    expect(tools).toEqual(expect.arrayContaining(['register_mission', 'list_missions', 'cancel_mission']));
    expect(missionExecutionService.runningMissions.size).toBe(0);
  });

  it('two runs in one conversation keep every record: each takes its own free number', async () => {
    const { target } = await twoConversations();
    const dir = collaborationFiles(target);
    expect(dir).toEqual([]);
    // An earlier request's record stands at 000.
    const key = [...h.host.files.keys()]
      .find((k) => k.endsWith(`${target}/messages.json`))!
      .replace('messages.json', 'collaboration_000.json');
    h.host.files.set(key, '{"earlier":true}');
    provider.setHandler(() => ({ ...answer({ content: '好' }), delayMs: 20 }));
    // Slow lookups, so the two searches for a free number overlap.
    h.host.latency = 15;
    await Promise.all([
      missionExecutionService.executeMission(makeMission({ conversation_id: target })),
      missionExecutionService.executeMission(makeMission({ conversation_id: target })),
    ]);
    // The records are written as the runs end, not before their replies are stored.
    await vi.waitFor(() => expect(collaborationFiles(target)).toHaveLength(3));
    const files = collaborationFiles(target);
    expect(files.map((f) => f.slice(-23))).toEqual(
      ['collaboration_000.json', 'collaboration_001.json', 'collaboration_002.json'].map((f) => f.padStart(23, '/')),
    );
    expect(h.host.files.get(key)).toBe('{"earlier":true}');
    const ids = files.slice(1).map((f) => JSON.parse(h.host.files.get(f)!).userMessageId);
    expect(new Set(ids).size).toBe(2);
    expect(ids[0]).toMatch(/^mission_/);
  });

  it('drops a firing while the same mission runs, and fails without adding anything', async () => {
    const { target } = await twoConversations();
    provider.setHandler(() => ({ ...answer({ content: '慢' }), delayMs: 30 }));
    const mission = makeMission({ conversation_id: target });
    const first = missionExecutionService.executeMission(mission);
    await missionExecutionService.executeMission(mission);
    expect(logged.join('\n')).toContain(`[MissionExecutionService] Mission ${mission.id} already running, skip`);
    await first;
    expect(chat().getMessages(target)).toHaveLength(3);

    const cases: Array<[string, () => Promise<void>, string]> = [
      ['deleted conversation', async () => {}, `Conversation gone_conv not found`],
      ['no model', () => modelOrchestration.clearSelectedModelId(), 'No model selected'],
    ];
    for (const [label, arrange, message] of cases) {
      logged.length = 0;
      await arrange();
      const before = JSON.stringify(chat().messagesByConversation);
      const m = makeMission({ name: label, conversation_id: label === 'no model' ? target : 'gone_conv' });
      await expect(missionExecutionService.executeMission(m)).resolves.toBeUndefined();
      expect(logged.join('\n')).toContain(`[MissionExecutionService] Mission failed: ${label} ${message}`);
      expect(JSON.stringify(chat().messagesByConversation)).toBe(before);
    }
  });
});
