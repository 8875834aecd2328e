import '../ui/testing';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import * as flow from '../agent/messageProcessor';
import { useChatStore } from '../data/chat/chatStore';
import { useNavigationStore } from '../knowledge/navigationStore';
import { installFakeHost, type FakeHost } from '../test-support/fakeHost';
import { App } from './App';
import { useUIStore } from '../ui/stores/uiStore';

vi.mock('../agent/messageProcessor', async (importOriginal) => {
  const real = await importOriginal<typeof import('../agent/messageProcessor')>();
  return { ...real, addUserMessage: vi.fn(real.addUserMessage), processMessage: vi.fn(real.processMessage) };
});

const processMock = vi.mocked(flow.processMessage);
const addUserMock = vi.mocked(flow.addUserMessage);
let host: FakeHost;

beforeEach(async () => {
  host = installFakeHost();
  useChatStore.setState({ conversations: [], activeConversationId: null, messagesByConversation: {}, loading: false });
  useUIStore.setState({ sidebarExpanded: true, isAIManagerActive: false, isKnowledgeBaseActive: false });
  vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => setTimeout(() => cb(0), 0));
  vi.stubGlobal('cancelAnimationFrame', (id: number) => clearTimeout(id));
  Element.prototype.scrollIntoView = vi.fn();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  processMock.mockClear();
  addUserMock.mockClear();
});

async function renderWithConversation() {
  render(<App />);
  await act(async () => fireEvent.click(screen.getByText('新建')));
  await waitFor(() => expect(useChatStore.getState().activeConversationId).not.toBeNull());
  return useChatStore.getState().activeConversationId!;
}

const field = () => screen.getByRole('textbox') as HTMLTextAreaElement;
const messagesOf = (id: string) => useChatStore.getState().messagesByConversation[id] ?? [];

async function type(text: string) {
  fireEvent.change(field(), { target: { value: text } });
  await act(async () => fireEvent.keyDown(field(), { key: 'Enter' }));
}

describe('App layout', () => {
  it('injects the page styles once per load and draws the window', () => {
    render(<App />);
    expect(document.head.querySelectorAll('style[data-global-animations]')).toHaveLength(1);
    expect(document.head.querySelectorAll('#code-styles-dynamic')).toHaveLength(1);
    expect(screen.getByTestId('title-bar')).toBeTruthy();
    expect(screen.getByTestId('toolbar')).toBeTruthy();
    expect(screen.getByTestId('sidebar')).toBeTruthy();
    expect(screen.getByTestId('chat-area')).toBeTruthy();
  });

  it('suppresses the browser menu everywhere', () => {
    render(<App />);
    const ev = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    screen.getByTestId('chat-area').dispatchEvent(ev);
    expect(ev.defaultPrevented).toBe(true);
  });

  it('tool strip switches pages; double-click on a conversation returns to the chat', async () => {
    await renderWithConversation();
    fireEvent.click(screen.getByTitle('市场'));
    expect(screen.queryByTestId('chat-area')).toBeNull();
    expect(useNavigationStore.getState().currentView).toBe('models');
    fireEvent.click(screen.getByTitle('知识库'));
    expect(useUIStore.getState()).toMatchObject({ isAIManagerActive: false, isKnowledgeBaseActive: true });
    // The knowledge page's code arrives on its first showing.
    expect(await screen.findByTestId('knowledge-manager')).toBeTruthy();
    expect(useNavigationStore.getState().currentView).toBe('knowledge');
    fireEvent.doubleClick(screen.getAllByTestId('chat-item')[0]);
    expect(screen.getByTestId('chat-area')).toBeTruthy();
    expect(useNavigationStore.getState().currentView).toBe('chat');
    fireEvent.click(screen.getByTitle('市场'));
    fireEvent.click(screen.getByTitle('消息'));
    expect(screen.getByTestId('chat-area')).toBeTruthy();
  });
});

describe('App send', () => {
  it('without a model: the user message, then the error reply naming the missing model; input enabled again', async () => {
    const id = await renderWithConversation();
    await type('你好');
    await waitFor(() => expect(messagesOf(id)).toHaveLength(2));
    const [user, reply] = messagesOf(id);
    expect(user).toMatchObject({ role: 'user', content: '你好' });
    expect(reply.role).toBe('assistant');
    expect(reply.content).toBe(`抱歉，AI 服务暂时不可用。错误：${flow.NO_MODEL_ERROR}，`);
    expect(reply.id).toMatch(/^error_\d+$/);
    expect(reply.modelId).toBeUndefined();
    await waitFor(() => expect(field().disabled).toBe(false));
    const stored = host.read(
      `user_${await (await import('../data/storage/HostStorageProvider')).storageProvider.getDeviceId()}/chat/messages/${id}/messages.json`,
    );
    expect(stored && JSON.parse(stored).map((m: { content: string }) => m.content)[0]).toBe('你好');
  });

  it('a non-Error failure reads 未知错误', async () => {
    const id = await renderWithConversation();
    processMock.mockImplementationOnce(async () => {
      throw 'boom';
    });
    await type('x');
    await waitFor(() => expect(messagesOf(id).at(-1)?.content).toBe('抱歉，AI 服务暂时不可用。错误：未知错误，'));
  });

  it('stays busy while messages reload mid-reply, refuses a second send, and the stop button aborts', async () => {
    const id = await renderWithConversation();
    let signal: AbortSignal | undefined;
    let finish!: () => void;
    processMock.mockImplementationOnce(async (args) => {
      signal = args.signal;
      await new Promise<void>((resolve) => {
        finish = resolve;
        args.signal?.addEventListener('abort', () => resolve());
      });
      return { success: true };
    });
    await type('first');
    await waitFor(() => expect(processMock).toHaveBeenCalledTimes(1));
    // A reload of the conversation clears the store's loading flag on its own.
    await act(async () => {
      await useChatStore.getState().loadMessages(id);
    });
    expect(useChatStore.getState().loading).toBe(false);
    expect(field().disabled).toBe(true);
    const button = screen.getByTestId('send-button');
    expect(button.querySelector('[data-icon="stop"]')).not.toBeNull();
    await act(async () => fireEvent.click(button));
    expect(signal?.aborted).toBe(true);
    await waitFor(() => expect(field().disabled).toBe(false));
    expect(screen.getByTestId('send-button').querySelector('[data-icon="send"]')).not.toBeNull();
    expect(addUserMock).toHaveBeenCalledTimes(1);
    void finish;
  });
});
