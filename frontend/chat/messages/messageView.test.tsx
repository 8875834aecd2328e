import '../../ui/testing';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { StreamingStore } from '../../agent/streaming/streamingStore';
import { useChatStore } from '../../data/chat/chatStore';
import type { Message } from '../../data/chat/types';
import type { ModelRecord } from '../../data/models/types';
import { installFakeHost } from '../../test-support/fakeHost';
import { MessageItem } from './MessageItem';
import { MessageList } from './MessageList';
import { ModelsProvider } from './ModelsContext';
import { FIRST_ROWS } from './useWindowedRows';
import type { FormatAhead } from '../../ui/components/markdown/BlockMarkdown';

// No workers here: a test that needs them gives its own stand-in.
let workersStandIn: (() => FormatAhead) | undefined;
vi.mock(import('../../ui/components/markdown/MarkdownRenderer'), async (original) => {
  const actual = await original();
  return { ...actual, liveFormatAhead: () => workersStandIn?.() ?? actual.liveFormatAhead() };
});

const msg = (id: string, role: string, content: string, extra: Partial<Message> = {}): Message =>
  ({ id, conversationId: 'c1', role, content, status: 'sent', isTemp: false, createdAt: new Date(), ...extra }) as Message;

function setMessages(messages: Message[], active: string | null = 'c1') {
  act(() => {
    useChatStore.setState({ activeConversationId: active, messagesByConversation: active ? { [active]: messages } : {} });
  });
}

beforeEach(() => {
  installFakeHost();
  useChatStore.setState({ conversations: [], activeConversationId: null, messagesByConversation: {}, loading: false });
  vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => setTimeout(() => cb(0), 0));
  vi.stubGlobal('cancelAnimationFrame', (id: number) => clearTimeout(id));
  Element.prototype.scrollIntoView = vi.fn();
});

describe('MessageList', () => {
  it('shows user rows right, AI rows left, tool chains as one row', () => {
    render(<MessageList />);
    setMessages([
      msg('u1', 'user', 'question'),
      msg('a1', 'assistant', 'first', { tool_calls: [{ id: 't' }] }),
      msg('t1', 'tool', 'tool output', { tool_call_id: 't' }),
      msg('a2', 'assistant', 'second'),
    ]);
    const rows = screen.getAllByTestId('message-row');
    expect(rows.map((r) => r.getAttribute('data-role'))).toEqual(['user', 'assistant']);
    expect(rows[0].style.justifyContent).toBe('flex-end');
    expect(rows[1].style.justifyContent).toBe('flex-start');
    expect(rows[1].querySelector('hr')).not.toBeNull();
    expect(rows[1].textContent).toContain('first');
    expect(rows[1].textContent).toContain('second');
    expect(screen.queryByText('tool output')).toBeNull();
  });

  it.each([
    ['no active conversation', null],
    ['no messages', 'c1'],
  ])('%s: empty list without a scroll handler', (_n, active) => {
    render(<MessageList />);
    setMessages([], active);
    expect(screen.queryAllByTestId('message-row')).toHaveLength(0);
    const reload = vi.spyOn(useChatStore.getState(), 'loadMessages');
    fireEvent.scroll(screen.getByTestId('message-list'));
    expect(reload).not.toHaveBeenCalled();
  });

  it('a long conversation keeps only the rows near the viewport in the page', async () => {
    useChatStore.setState({ loadMessages: vi.fn(async () => {}) });
    render(<MessageList />);
    const many = Array.from({ length: 100 }, (_, i) => msg(`m${i}`, i % 2 ? 'assistant' : 'user', `text ${i}`));
    setMessages(many);
    const ids = () => screen.getAllByTestId('message-row').map((r) => r.textContent);
    expect(ids()).toHaveLength(FIRST_ROWS);
    expect(ids()[FIRST_ROWS - 1]).toContain('text 99');
    // A new message joins a window that reaches the newest row.
    setMessages([...many, msg('m100', 'user', 'text 100')]);
    expect(ids()).toHaveLength(FIRST_ROWS + 1);
    expect(ids().at(-1)).toContain('text 100');
    // Scrolled to the top, the oldest rows are there and the newest are a spacer.
    const list = screen.getByTestId('message-list');
    list.scrollTop = 0;
    fireEvent.scroll(list);
    await waitFor(() => expect(ids()[0]).toContain('text 0'));
    expect(ids().length).toBeLessThan(30);
    expect(list.querySelector('[data-spacer="below"]')).not.toBeNull();
    // A new message while the reader is up does not enter the page.
    setMessages([...many, msg('m100', 'user', 'text 100'), msg('m101', 'assistant', 'text 101')]);
    expect(ids().some((t) => t?.includes('text 101'))).toBe(false);
    act(() => {
      useChatStore.setState({ activeConversationId: 'c2', messagesByConversation: { c2: many.slice(0, 50) } });
    });
    expect(ids()).toHaveLength(FIRST_ROWS);
    expect(ids()[0]).toContain(`text ${50 - FIRST_ROWS}`);
  });

  // A list 500 px high and a gap of 36 px: rows of 50 px need 6 to fill it, rows of 400 px the 3
  // the estimate asked for; either way the newest rows and the jump to them are there before the paint.
  it.each([
    [50, 6],
    [400, 3],
  ])('a conversation opens with the newest rows that fill the list (rows of %i px: %i)', (rowPx, expected) => {
    const scroll = Element.prototype.scrollIntoView as ReturnType<typeof vi.fn>;
    const frames = vi.fn();
    vi.stubGlobal('requestAnimationFrame', frames);
    const sizes = (el: HTMLElement, list: number, row: number) =>
      el.dataset.testid === 'message-list' ? list : el.dataset.testid === 'message-row' ? row : 0;
    const client = vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
      return sizes(this, 500, 0);
    });
    const offset = vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockImplementation(function (this: HTMLElement) {
      return sizes(this, 0, rowPx);
    });
    try {
      useChatStore.setState({ loadMessages: vi.fn(async () => {}) });
      render(<MessageList />);
      // The rows arrive after the switch, as a conversation loaded from disk does.
      setMessages([]);
      setMessages(Array.from({ length: 100 }, (_, i) => msg(`m${i}`, i % 2 ? 'assistant' : 'user', `text ${i}`)));
      const rows = screen.getAllByTestId('message-row').map((r) => r.textContent);
      expect(rows).toHaveLength(expected);
      expect(rows.at(-1)).toContain('text 99');
      expect(scroll).toHaveBeenLastCalledWith({ behavior: 'auto', block: 'end' });
      expect(frames).not.toHaveBeenCalled();
    } finally {
      client.mockRestore();
      offset.mockRestore();
    }
  });

  it('scrolling to the very top reloads the conversation', () => {
    const loadMessages = vi.fn(async () => {});
    useChatStore.setState({ loadMessages });
    render(<MessageList />);
    setMessages([msg('u1', 'user', 'hi')]);
    const list = screen.getByTestId('message-list');
    list.scrollTop = 0;
    fireEvent.scroll(list);
    expect(loadMessages).toHaveBeenCalledWith('c1');
  });

  it('switching conversations jumps without animation; the own new message glides once', async () => {
    const scroll = Element.prototype.scrollIntoView as ReturnType<typeof vi.fn>;
    render(<MessageList />);
    setMessages([msg('u1', 'user', 'a')]);
    await waitFor(() => expect(scroll).toHaveBeenCalledWith({ behavior: 'auto', block: 'end' }));
    scroll.mockClear();
    // The reader scrolls far up: replies do not move the list, the user's own message does.
    const list = screen.getByTestId('message-list');
    Object.defineProperty(list, 'scrollHeight', { configurable: true, value: 5000 });
    Object.defineProperty(list, 'clientHeight', { configurable: true, value: 500 });
    list.scrollTop = 100;
    fireEvent.scroll(list);
    setMessages([msg('u1', 'user', 'a'), msg('a1', 'assistant', 'b')]);
    await act(async () => new Promise((r) => setTimeout(r, 20)));
    expect(scroll).not.toHaveBeenCalled();
    setMessages([msg('u1', 'user', 'a'), msg('a1', 'assistant', 'b'), msg('u2', 'user', 'c', { _shouldScrollOnRender: true })]);
    await waitFor(() => expect(scroll).toHaveBeenCalledWith({ behavior: 'smooth', block: 'end' }));
    scroll.mockClear();
    setMessages([...useChatStore.getState().messagesByConversation.c1]);
    await act(async () => new Promise((r) => setTimeout(r, 20)));
    expect(scroll).not.toHaveBeenCalled();
  });
  it('the stored reply takes over the live row: the same elements after the end of the stream, through the list', async () => {
    const sections = Array.from(
      { length: 12 },
      (_, i) =>
        `## 第 ${i} 节\n\n正文 **粗体** 与 \`code\`，一段足够长的文字。${'x'.repeat(200)}\n\n- 一\n- 二\n\n\`\`\`js\nlet v${i} = ${i};\n\`\`\`\n`,
    );
    const text = sections.join('\n');
    render(<MessageList />);
    setMessages([msg('u1', 'user', '写一篇长文'), msg('a1', 'assistant', '', { _isStreaming: true } as Partial<Message>)]);
    await act(async () => {
      StreamingStore.startStream('a1', 'm1');
      StreamingStore.updateContent('a1', { content: text.slice(0, 2000), reasoning: '', modelId: 'm1' });
      await new Promise((r) => setTimeout(r, 20));
      StreamingStore.updateContent('a1', { content: text, reasoning: '', modelId: 'm1' });
    });
    const plain = (root: Element) => root.querySelectorAll('.markdown-body > p[data-waiting]').length;
    const shown = () => screen.getByTestId('live-reply');
    await waitFor(() => expect([shown().querySelectorAll('h2').length, plain(shown())]).toEqual([12, 0]), { timeout: 5000 });
    // The live text's end marker goes with the stream.
    const live = Array.from(shown().querySelector('.markdown-body')!.children).filter((e) => !e.hasAttribute('data-text-end'));
    await act(async () => {
      StreamingStore.completeStream('a1');
      await useChatStore.getState().replaceMessage('c1', 'a1', { id: 'a1', role: 'assistant', content: text, modelId: 'm1' });
      await new Promise((r) => setTimeout(r, 20));
    });
    expect(screen.queryByTestId('live-reply')).toBeNull();
    const bubble = screen.getAllByTestId('message-row')[1].querySelector('[data-bubble="ai"] .markdown-body')!;
    expect(Array.from(bubble.children)).toEqual(live);
    expect(live.every((e) => e.isConnected)).toBe(true);
    StreamingStore.cleanup('a1');
  });
});

describe('MessageItem', () => {
  const models = [{ id: 'm1', name: 'Kimi', logo: '/logos/kimi.png' } as ModelRecord];

  it('a placeholder without text shows the avatar alone; streamed text appears live', async () => {
    render(
      <ModelsProvider models={models}>
        <MessageItem message={{ id: 'live1', role: 'assistant', content: '', modelId: 'm1' }} />
      </ModelsProvider>,
    );
    StreamingStore.startStream('live1', 'm1');
    await act(async () => new Promise((r) => setTimeout(r, 10)));
    const row = screen.getByTestId('message-row');
    expect(row.children).toHaveLength(1);
    expect(row.querySelector('img')!.getAttribute('alt')).toBe('Kimi');
    await act(async () => {
      StreamingStore.updateContent('live1', { content: 'hello **world**', reasoning: '', modelId: 'm1' });
      await new Promise((r) => setTimeout(r, 30));
    });
    expect(screen.getByTestId('live-reply').querySelector('strong')!.textContent).toBe('world');
  });

  it('the finished reply keeps the elements the live one showed, in its bubble as soon as the stream ends', async () => {
    const placeholder = { id: 'live2', role: 'assistant' as const, content: '', modelId: 'm1' };
    const { rerender } = render(<MessageItem message={placeholder} />);
    const text = '## 标题\n\n```js\nlet a = 1;\n```\n\nend';
    await act(async () => {
      StreamingStore.startStream('live2', 'm1');
      StreamingStore.updateContent('live2', { content: text, reasoning: '', modelId: 'm1' });
    });
    await waitFor(() => expect(screen.getByTestId('live-reply').querySelector('pre code')).not.toBeNull());
    const heading = screen.getByTestId('live-reply').querySelector('h2')!;
    const code = screen.getByTestId('live-reply').querySelector('pre code')!;
    await act(async () => {
      StreamingStore.completeStream('live2');
      await new Promise((r) => setTimeout(r, 30));
    });
    // Not stored yet: the bubble shows the stream's text, and its copy button copies that text.
    expect(screen.queryByTestId('live-reply')).toBeNull();
    const bubble = () => screen.getByTestId('message-row').querySelector('[data-bubble="ai"]')!;
    expect(bubble().querySelector('h2')).toBe(heading);
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    fireEvent.mouseEnter(screen.getByTestId('message-row'));
    await act(async () => fireEvent.click(screen.getByTitle('复制')));
    expect(writeText).toHaveBeenCalledWith(text);
    rerender(<MessageItem message={{ ...placeholder, content: text }} />);
    expect(bubble().querySelector('h2')).toBe(heading);
    expect(bubble().querySelector('pre code')).toBe(code);
    StreamingStore.cleanup('live2');
  });

  it('a completed stream stays live until the workers have its last groups formatted', async () => {
    let formatted = () => {};
    const finish = vi.fn((_text: string, _withinMs: number) => new Promise<void>((resolve) => (formatted = resolve)));
    workersStandIn = () => ({ feed: () => {}, finish });
    try {
      render(<MessageItem message={{ id: 'live3', role: 'assistant', content: '', modelId: 'm1' }} />);
      await act(async () => {
        StreamingStore.startStream('live3', 'm1');
        StreamingStore.updateContent('live3', { content: 'done *now*', reasoning: '', modelId: 'm1' });
        await new Promise((r) => setTimeout(r, 30));
      });
      await act(async () => {
        StreamingStore.completeStream('live3');
        await new Promise((r) => setTimeout(r, 30));
      });
      expect(finish).toHaveBeenCalledWith('done *now*', 100);
      expect(screen.getByTestId('live-reply')).toBeTruthy();
      await act(async () => formatted());
      expect(screen.queryByTestId('live-reply')).toBeNull();
      expect(screen.getByTestId('message-row').querySelector('[data-bubble="ai"] em')!.textContent).toBe('now');
    } finally {
      workersStandIn = undefined;
      StreamingStore.cleanup('live3');
    }
  });

  it('clicking the model avatar toggles the reasoning; without reasoning it is not clickable', () => {
    const { rerender } = render(<MessageItem message={{ id: 'r1', role: 'assistant', content: 'answer', reasoningContent: 'because' }} />);
    const avatar = () => screen.getByTestId('message-row').querySelector('[data-avatar="ai"]') as HTMLElement;
    expect(screen.getByTestId('reasoning').textContent).toBe('because');
    fireEvent.click(avatar());
    expect(screen.queryByTestId('reasoning')).toBeNull();
    fireEvent.click(avatar());
    expect(screen.getByTestId('reasoning')).toBeTruthy();
    rerender(<MessageItem message={{ id: 'r2', role: 'assistant', content: 'answer' }} />);
    expect(avatar().style.transition).toBe('');
  });

  it('missing model record: generic AI icon', () => {
    render(<MessageItem message={{ id: 'x', role: 'assistant', content: 'hi', modelId: 'gone' }} />);
    expect(screen.getByTestId('message-row').querySelector('[data-icon="ai"]')).not.toBeNull();
  });

  it('copy: actions on hover, one copy per 1.5 s, copied state', async () => {
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText } });
    render(<MessageItem message={{ id: 'c', role: 'assistant', content: 'joined text' }} />);
    expect(screen.queryByTitle('复制')).toBeNull();
    fireEvent.mouseEnter(screen.getByTestId('message-row'));
    const btn = screen.getByTitle('复制');
    await act(async () => {
      fireEvent.click(btn);
      fireEvent.click(btn);
    });
    await screen.findByTitle('已复制');
    fireEvent.click(screen.getByTitle('已复制'));
    expect(writeText).toHaveBeenCalledExactlyOnceWith('joined text');
  });

  it('a clipboard failure keeps the copy state', async () => {
    const writeText = vi.fn(async () => {
      throw new Error('denied');
    });
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText } });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<MessageItem message={{ id: 'u', role: 'user', content: 'mine' }} />);
    fireEvent.mouseEnter(screen.getByTestId('message-row'));
    await act(async () => fireEvent.click(screen.getByTitle('复制')));
    expect(screen.getByTitle('复制')).toBeTruthy();
  });

  it('actions hide 500 ms after the pointer leaves', () => {
    vi.useFakeTimers();
    render(<MessageItem message={{ id: 'h', role: 'user', content: 'x' }} />);
    const row = screen.getByTestId('message-row');
    fireEvent.mouseEnter(row);
    fireEvent.mouseLeave(row);
    act(() => vi.advanceTimersByTime(400));
    expect(screen.queryByTestId('message-actions')).not.toBeNull();
    fireEvent.mouseEnter(row);
    act(() => vi.advanceTimersByTime(600));
    expect(screen.queryByTestId('message-actions')).not.toBeNull();
    fireEvent.mouseLeave(row);
    act(() => vi.advanceTimersByTime(500));
    expect(screen.queryByTestId('message-actions')).toBeNull();
    vi.useRealTimers();
  });
});
