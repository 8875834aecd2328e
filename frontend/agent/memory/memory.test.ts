// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { AGIMemory } from './AGIMemory';
import { MessageStore } from './MessageStore';
import { SubModelStore } from './SubModelStore';
import { ToolResultStore } from './ToolResultStore';
import { truncateContent } from './truncate';
import type { ActionSource } from './types';

const main: ActionSource = { modelId: 'm1', modelName: 'Main', type: 'main', callDepth: 0 };
const sub = (id: string): ActionSource => ({ modelId: id, modelName: id, type: 'sub', callDepth: 1 });

describe('stores', () => {
  it('cuts text over the limit with the suffix, counting UTF-16 units', () => {
    expect(truncateContent('abc', 3)).toBe('abc');
    expect(truncateContent('abcd', 3)).toBe('abc\n...[Truncated]');
    expect(truncateContent('😀😀', 2)).toBe('😀\n...[Truncated]');
  });

  it('keeps the newest 100 messages and counts cut content plus tool arguments', () => {
    const s = new MessageStore(100, 10);
    s.addUserMessage('first', main);
    for (let i = 0; i < 99; i++) s.addUserMessage('x', main);
    s.addAssistantMessage('y'.repeat(11), main, [{ id: 'c', type: 'function', function: { name: 'n', arguments: '{"a":1}' } }]);
    expect(s.getStats().count).toBe(100);
    expect(s.getMessages()[0].content).toBe('x');
    expect(s.getStats().totalLength).toBe(99 + 25 + 7);
  });

  it('tool results: one entry per id in its first place, objects as JSON, texts unquoted, 100 kept', () => {
    const s = new ToolResultStore();
    s.set('a', 't', 'text', main);
    s.set('b', 't', { ok: 1 }, main);
    s.set('a', 't', 'second', main, false, 'err', 5);
    expect(s.getAll().map((r) => [r.toolCallId, r.result])).toEqual([
      ['a', 'second'],
      ['b', '{"ok":1}'],
    ]);
    for (let i = 0; i < 100; i++) s.set(`n${i}`, 't', i, main);
    expect(s.getStats().count).toBe(100);
    expect(s.get('a')).toBeUndefined();
  });

  it('sub-model executions: 50 kept, depth from the caller', () => {
    const s = new SubModelStore();
    expect(s.getStats()).toEqual({ count: 0, maxDepth: 0 });
    for (let i = 0; i < 51; i++) s.startExecution(`e${i}`, 'm', 'm', 'task', main);
    expect(s.getStats()).toEqual({ count: 50, maxDepth: 1 });
    expect(s.getAllExecutions()[0].id).toBe('e1');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    s.failExecution('e5', 'boom');
    s.failExecution('missing', 'x');
    expect(s.getAllExecutions()[4]).toMatchObject({ status: 'failed', result: 'boom' });
    expect(warn).toHaveBeenCalledTimes(1);
    warn.mockRestore();
  });
});

describe('AGIMemory', () => {
  it('a plain run exports the expected record', () => {
    const m = new AGIMemory({ sessionId: 'conv' });
    m.addUserMessage('你好', main);
    m.recordIntentAnalysis(main, '你好', '正在分析用户需求');
    const think = m.recordAction('main_model_thinking', main, '主模型思考中 (第 1 轮)', undefined, undefined, { iteration: 1 }, 'running');
    m.updateActionStatus(think, 'completed', 'hi');
    m.addAssistantMessage('hi', main);
    const rec = m.exportToJSON('u1', 'a1', '你好', 'hi');
    expect(Object.keys(rec)).toEqual(['timestamp', 'userMessageId', 'aiMessageId', 'userInput', 'collaboration', 'finalResponse', 'stats']);
    expect(rec.timestamp).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(rec.stats).toEqual({
      messageCount: 2,
      actionCount: 2,
      decisionCount: 0,
      toolCallCount: 0,
      subModelCallCount: 0,
      reflectionCount: 0,
      totalContentLength: 4,
      maxCallDepth: 0,
    });
    const text = JSON.stringify(rec);
    expect(text).not.toContain('null');
    expect(rec.collaboration.actions[0]).toEqual({
      type: 'analyze_intent',
      description: '正在分析用户意图',
      input: '你好',
      output: '正在分析用户需求',
      status: 'completed',
      timestamp: expect.any(Number),
      metadata: { identifiedIntent: undefined },
      gridId: 'main',
      gridName: 'Main Model',
      gridType: 'main',
    });
    expect(JSON.parse(text).collaboration.actions[0].metadata).toEqual({});
    expect(Object.keys(rec.collaboration.actions[1])).toEqual([
      'type',
      'description',
      'output',
      'status',
      'timestamp',
      'metadata',
      'gridId',
      'gridName',
      'gridType',
    ]);
  });

  it('files call_model calls, sub-model actions by grid, and skips bad arguments', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const m = new AGIMemory();
    m.addAssistantMessage('', main, [
      { id: 'c1', type: 'function', function: { name: 'call_model', arguments: '{"model_id":"kimi","task":"t1"}' } },
      { id: 'c2', type: 'function', function: { name: 'call_model', arguments: '{"model_id":"kimi"}' } },
      { id: 'c3', type: 'function', function: { name: 'call_model', arguments: '{"model_id":"kimi","task":"t3"}' } },
    ]);
    expect(warn.mock.calls.some((c) => String(c[0]).includes('[AGIMemory] Failed to record submodel call from tool:'))).toBe(true);
    m.createSubGrid('c1', 'kimi', 'kimi', 't1');
    m.recordAction('submodel_start', sub('kimi'), '子模型开始执行任务', 't1');
    m.completeSubModelExecution('c1', 'done');
    m.createSubGrid('c3', 'kimi', 'kimi', 't3');
    m.linkModelToGrid('model_kimi_record', 'kimi');
    m.recordAction('submodel_start', sub('model_kimi_record'), '子模型开始执行任务', 't3');
    m.failSubModelExecution('c3', 'bad');
    m.recordAction('submodel_start', sub('unknown'), 'x');
    expect(
      warn.mock.calls.some((c) => String(c[0]).includes('[AGIMemory] No grid found for source: unknown, action: submodel_start')),
    ).toBe(true);
    const groups = m.getAllGridActions();
    expect(groups.map((g) => [g.gridId, g.actions.length])).toEqual([
      ['main', 2],
      ['c1', 1],
      ['c3', 1],
    ]);
    const rec = m.exportToJSON('u', 'a', 'in', '');
    expect(rec.collaboration.subModelExecutions).toEqual([
      { modelName: 'kimi', task: 't1', status: 'completed', result: 'done', startTime: expect.any(Number), endTime: expect.any(Number) },
      { modelName: 'kimi', task: 't3', status: 'failed', result: 'bad', startTime: expect.any(Number), endTime: expect.any(Number) },
    ]);
    expect(rec.stats.maxCallDepth).toBe(1);
    warn.mockRestore();
  });

  it('records errors as failed actions and decisions with their type', () => {
    const m = new AGIMemory();
    const { decisionId } = m.recordDecision(main, '正在调用工具', 'why', '正在调用 1 个工具', { toolCalls: ['x'] });
    m.markDecisionExecuted(decisionId, 'x: success');
    m.addToolResult('c', 'x', { a: 1 }, main, false, 'oops', 3);
    m.recordError(main, 'boom', 'stack');
    const rec = m.exportToJSON('u', 'a', 'in', '');
    expect(rec.collaboration.decisions[0]).toMatchObject({ type: 'task_routing', executed: true, reasoning: 'why', input: 'why' });
    expect(rec.collaboration.toolResults[0]).toEqual({
      toolName: 'x',
      success: false,
      result: '{"a":1}',
      error: 'oops',
      duration: 3,
      timestamp: expect.any(Number),
    });
    expect(rec.collaboration.actions.at(-1)).toMatchObject({
      type: 'error',
      status: 'failed',
      input: 'boom',
      output: 'stack',
      metadata: { errorType: 'collaboration_error' },
    });
  });
});
