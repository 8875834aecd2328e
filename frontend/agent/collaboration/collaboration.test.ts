// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';
import { formatCollaborationDuration, getCollaborationStatusColor, useAGIStore } from './AGIStore';
import { getModelDisplayInfo } from './modelDisplay';
import type { GridActionGroup, MemoryAction } from '../memory/types';

const src = { modelId: 'm', modelName: 'deepseek-chat', type: 'main' as const, callDepth: 0 };
const action = (id: string, actionType: string, over: Partial<MemoryAction> = {}): MemoryAction => ({
  id,
  actionType,
  source: src,
  description: `d-${id}`,
  status: 'completed',
  timestamp: 100,
  ...over,
});
const groups = (...actions: MemoryAction[]): GridActionGroup[] => [{ gridId: 'main', gridName: 'Main Model', gridType: 'main', actions }];

describe('AGIStore', () => {
  beforeEach(() => useAGIStore.setState({ sessions: {} }));

  it('creates once, ignores unknown ids, and keeps event rows in place across syncs', () => {
    const s = useAGIStore.getState();
    s.createSession('a', { conversationId: 'c', userInput: 'hi' });
    const first = useAGIStore.getState().sessions.a;
    s.createSession('a', { conversationId: 'other' });
    expect(useAGIStore.getState().sessions.a).toBe(first);
    s.syncFromGrids('nope', groups(action('x', 'analyze_intent')));
    s.completeSession('nope');
    expect(Object.keys(useAGIStore.getState().sessions)).toEqual(['a']);

    s.syncFromGrids(
      'a',
      groups(
        action('1', 'analyze_intent', { input: 'in' }),
        action('2', 'main_model_thinking', { status: 'running' }),
        action('3', 'error'),
      ),
    );
    let ev = useAGIStore.getState().sessions.a.events;
    expect(ev.map((e) => [e.id, e.type, e.status, e.description])).toEqual([
      ['1', 'intent_analyzed', 'completed', 'in'],
      ['2', 'response_generating', 'running', ''],
    ]);
    const before = useAGIStore.getState().sessions.a;
    s.syncFromGrids('a', groups(action('1', 'analyze_intent', { input: 'in' }), action('2', 'main_model_thinking', { status: 'running' })));
    expect(useAGIStore.getState().sessions.a).toBe(before);

    s.syncFromGrids('a', groups(action('0', 'call_tool'), action('2', 'main_model_thinking', { output: 'done', timestamp: 999 })));
    ev = useAGIStore.getState().sessions.a.events;
    expect(ev.map((e) => e.id)).toEqual(['1', '2', '0']);
    expect(ev[1]).toMatchObject({ status: 'completed', description: 'done', startTime: 100 });
    expect(ev[0]).toBe(before.events[0]);

    s.failSession('a', 'boom');
    expect(useAGIStore.getState().sessions.a).toMatchObject({ status: 'failed', error: 'boom', endTime: expect.any(Number) });
  });

  it.each([
    [0, '0ms'],
    [999, '999ms'],
    [1000, '1.0s'],
    [12_345, '12.3s'],
    [59_949, '59.9s'],
    [60_000, '1m 0s'],
    [125_000, '2m 5s'],
    [61 * 60_000 + 1000, '61m 1s'],
  ])('duration %i ms reads %s', (ms, text) => {
    expect(formatCollaborationDuration(1_000_000, 1_000_000 + ms)).toBe(text);
  });

  it('status colours', () => {
    expect(['running', 'completed', 'failed', 'idle'].map(getCollaborationStatusColor)).toEqual([
      '#1890ff',
      '#52c41a',
      '#ff4d4f',
      undefined,
    ]);
  });
});

describe('getModelDisplayInfo', () => {
  it.each([
    ['gpt-4o', 'GPT-4o', 'openai'],
    ['GPT-4o', 'GPT-4o', 'openai'],
    ['gpt-4o-mini-2024-07-18', 'GPT-4o', 'openai'],
    ['glm-4-plus', 'ChatGLM', 'glm'],
    ['chat', 'DeepSeek Chat', 'deepseek'],
    ['4', 'GPT-4o', 'openai'],
    ['DeepSeek V3', 'DeepSeek', 'deepseek'],
    ['Moonshot 128K', 'Kimi', 'kimi'],
    ['abab6.5s-chat', 'MiniMax', 'minimax'],
    ['My Model', 'Custom', 'custom'],
    ['', 'Custom', 'custom'],
    ['constructor', 'Custom', 'custom'],
  ])('%s → %s', (name, display, provider) => {
    const info = getModelDisplayInfo(name);
    expect(info.name).toBe(display);
    expect(info.provider).toBe(provider);
  });

  it('rows carry their provider look', () => {
    expect(getModelDisplayInfo('claude-3-opus')).toEqual({
      provider: 'anthropic',
      name: 'Claude 3 Opus',
      color: '#d4a574',
      icon: '🟣',
      iconUrl: '/claude.png',
    });
    expect(getModelDisplayInfo('My Model').iconUrl).toBeUndefined();
  });
});
