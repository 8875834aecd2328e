import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

afterEach(cleanup);
import { useAGIStore, type CollaborationEvent, type CollaborationSession } from './AGIStore';
import { MessageCollaborationPanel } from './CollaborationPanel';
import { sessionCounter, sessionSummary } from './panelTexts';

const ev = (over: Partial<CollaborationEvent> = {}): CollaborationEvent => ({
  id: Math.random().toString(36),
  type: 'tool_executing',
  status: 'completed',
  title: 't',
  description: '',
  actor: { modelId: 'm', modelName: 'deepseek-chat', type: 'main', callDepth: 0 },
  startTime: 0,
  ...over,
});
const session = (over: Partial<CollaborationSession>): Pick<CollaborationSession, 'events' | 'status' | 'error'> => ({
  events: [],
  status: 'running',
  ...over,
});
const sub = { modelId: 's', modelName: '', type: 'sub' as const, callDepth: 1 };

describe('header texts', () => {
  it.each([
    [session({}), '准备中...'],
    [session({ status: 'completed', events: [ev()] }), '主模型(deepseek-chat) 输出最终结果，协作完成'],
    [session({ status: 'failed', events: [ev()] }), '主模型(deepseek-chat) 协作失败：未知错误'],
    [session({ status: 'failed', error: 'boom', events: [ev()] }), '主模型(deepseek-chat) 协作失败：boom'],
    [session({ events: [ev({ status: 'running', actor: sub })] }), '子模型 正在执行工具'],
    [session({ events: [ev({ type: 'response_generating' })] }), '主模型(deepseek-chat) 思考完成，正在输出结果...'],
    [session({ events: [ev({ type: 'intent_analyzed', status: 'running' })] }), '主模型(deepseek-chat) 正在分析意图'],
    [session({ events: [ev({ status: 'failed' })] }), '主模型(deepseek-chat) 执行失败，正在处理异常...'],
    [session({ events: [ev({ type: 'weird' as CollaborationEvent['type'] })] }), '主模型(deepseek-chat) 处理完成，准备下一步...'],
  ])('summary %#', (s, text) => {
    expect(sessionSummary(s)).toBe(text);
  });

  it('counter', () => {
    expect(sessionCounter([])).toBe('');
    expect(sessionCounter([ev(), ev({ status: 'running' }), ev({ status: 'failed' })])).toBe('1/3');
  });
});

describe('panel', () => {
  beforeEach(() => useAGIStore.setState({ sessions: {} }));

  it('renders nothing without a session, then header, waiting notice and rows', () => {
    const { container } = render(<MessageCollaborationPanel messageId="r1" />);
    expect(container.querySelector('[data-testid="collaboration-panel"]')).toBeNull();
    act(() => useAGIStore.getState().createSession('r1', { conversationId: 'c', userInput: 'hi' }));
    expect(screen.getByTestId('collaboration-summary').textContent).toBe('准备中...');
    expect(screen.getByText('等待协作开始...')).toBeTruthy();
    act(() =>
      useAGIStore.getState().syncFromGrids('r1', [
        {
          gridId: 'main',
          gridName: 'Main Model',
          gridType: 'main',
          actions: [
            {
              id: 'a1',
              actionType: 'analyze_intent',
              source: { modelId: 'm', modelName: 'My Model', type: 'main', callDepth: 0 },
              description: '正在分析用户意图',
              input: 'hi',
              status: 'completed',
              timestamp: 1,
            },
            {
              id: 'a2',
              actionType: 'main_model_thinking',
              source: { modelId: 'm', modelName: 'gpt-4o', type: 'main', callDepth: 0 },
              description: '主模型思考中 (第 1 轮)',
              status: 'running',
              timestamp: 2,
            },
          ],
        },
      ]),
    );
    expect(screen.getByTestId('collaboration-counter').textContent).toBe('1/2');
    expect(screen.getByTestId('collaboration-summary').textContent).toBe('主模型(gpt-4o) 正在生成回复');
    fireEvent.click(screen.getByTestId('collaboration-header'));
    const rows = screen.getAllByTestId('collaboration-event');
    expect(rows.map((r) => r.textContent)).toEqual(['1正在分析用户意图🤖hi', '2主模型思考中 (第 1 轮)']);
    expect(rows[1].querySelector('img')?.getAttribute('src')).toBe('/openai.png');
    act(() => useAGIStore.getState().completeSession('r1'));
    expect(screen.getByTestId('collaboration-summary').textContent).toBe('主模型(gpt-4o) 输出最终结果，协作完成');
  });

  it('counts a running session up every second', () => {
    vi.useFakeTimers();
    try {
      act(() => useAGIStore.getState().createSession('r2', {}));
      render(<MessageCollaborationPanel messageId="r2" />);
      const first = screen.getByTestId('collaboration-elapsed').textContent;
      act(() => {
        vi.advanceTimersByTime(2500);
      });
      expect(screen.getByTestId('collaboration-elapsed').textContent).not.toBe(first);
      expect(screen.getByTestId('collaboration-elapsed').textContent).toMatch(/^2\.\ds$/);
    } finally {
      vi.useRealTimers();
    }
  });
});
