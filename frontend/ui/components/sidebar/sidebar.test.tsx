import '../../testing';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useChatStore } from '../../../data/chat/chatStore';
import { installFakeHost } from '../../../test-support/fakeHost';
import { useUIStore } from '../../stores/uiStore';
import { Sidebar } from './Sidebar';
import { Toolbar } from './Toolbar';

beforeEach(() => {
  useChatStore.setState({ conversations: [], activeConversationId: null, messagesByConversation: {}, loading: false });
  useUIStore.setState({ sidebarExpanded: true, isAIManagerActive: false, isKnowledgeBaseActive: false });
});

const titles = () => screen.queryAllByTestId('chat-item').map((el) => el.textContent);
const activeRow = () => screen.queryAllByTestId('chat-item').find((el) => el.style.backgroundColor === 'rgb(229, 229, 229)')?.textContent;

describe('Sidebar with the chat store', () => {
  it('creates, renames, selects and deletes conversations', async () => {
    installFakeHost();
    render(<Sidebar />);
    expect(titles()).toEqual([]);
    await act(async () => fireEvent.click(screen.getByText('新建')));
    await act(async () => fireEvent.click(screen.getByText('新建')));
    await waitFor(() => expect(titles()).toEqual(['新对话 2', '新对话 1']));
    expect(activeRow()).toBe('新对话 2');

    fireEvent.click(screen.getByText('新对话 1'));
    expect(activeRow()).toBe('新对话 1');

    fireEvent.contextMenu(screen.getByText('新对话 1'), { clientX: 20, clientY: 20 });
    fireEvent.click(screen.getByText('重命名'));
    fireEvent.change(screen.getByRole('textbox'), { target: { value: '  计划  ' } });
    await act(async () => fireEvent.keyDown(screen.getByRole('textbox'), { key: 'Enter' }));
    await waitFor(() => expect(titles()).toEqual(['新对话 2', '计划']));

    // Deleting the active one makes the newest remaining one active.
    fireEvent.contextMenu(screen.getByText('计划'), { clientX: 20, clientY: 20 });
    await act(async () => fireEvent.click(screen.getByText('删除')));
    await waitFor(() => expect(titles()).toEqual(['新对话 2']));
    expect(activeRow()).toBe('新对话 2');

    fireEvent.contextMenu(screen.getByText('新对话 2'), { clientX: 20, clientY: 20 });
    await act(async () => fireEvent.click(screen.getByText('删除')));
    await waitFor(() => expect(titles()).toEqual([]));
    expect(useChatStore.getState().activeConversationId).toBeNull();
  });

  it('a failing store action is reported, not thrown', async () => {
    const host = installFakeHost();
    host.fail('save_data', '写入失败');
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<Sidebar />);
    await act(async () => fireEvent.click(screen.getByText('新建')));
    await waitFor(() => expect(err).toHaveBeenCalled());
    expect(titles()).toEqual([]);
  });

  it('folds to zero width', () => {
    render(<Sidebar />);
    expect(screen.getByTestId('sidebar').style.width).toBe('210px');
    act(() => useUIStore.getState().toggleSidebar());
    expect(screen.getByTestId('sidebar').style.width).toBe('0px');
    expect((screen.getByTestId('sidebar').firstElementChild as HTMLElement).style.opacity).toBe('0');
  });
});

describe('Toolbar buttons', () => {
  type Flags = [models: boolean, knowledge: boolean];
  it.each<[string, Flags, string, 'sidebar' | 'models' | 'knowledge']>([
    ['chat on the chat area', [false, false], '消息', 'sidebar'],
    ['knowledge on the chat area', [false, false], '知识库', 'knowledge'],
    ['models on the chat area', [false, false], '市场', 'models'],
    ['chat on the knowledge page', [false, true], '消息', 'knowledge'],
    ['knowledge on the knowledge page', [false, true], '知识库', 'sidebar'],
    ['models on the knowledge page', [false, true], '市场', 'models'],
    ['chat on the models page', [true, false], '消息', 'models'],
    ['knowledge on the models page', [true, false], '知识库', 'knowledge'],
    ['models on the models page', [true, false], '市场', 'sidebar'],
  ])('%s', (_n, [models, knowledge], title, expected) => {
    installFakeHost();
    const onToggleAIManager = vi.fn();
    const onToggleKnowledgeBase = vi.fn();
    render(
      <Toolbar
        isAIManagerActive={models}
        isKnowledgeBaseActive={knowledge}
        onToggleAIManager={onToggleAIManager}
        onToggleKnowledgeBase={onToggleKnowledgeBase}
      />,
    );
    fireEvent.click(screen.getByTitle(title));
    expect(onToggleAIManager).toHaveBeenCalledTimes(expected === 'models' ? 1 : 0);
    expect(onToggleKnowledgeBase).toHaveBeenCalledTimes(expected === 'knowledge' ? 1 : 0);
    expect(useUIStore.getState().sidebarExpanded).toBe(expected !== 'sidebar');
  });

  it('colours the current page green and the others grey', () => {
    installFakeHost();
    render(<Toolbar isAIManagerActive={false} isKnowledgeBaseActive onToggleAIManager={() => {}} onToggleKnowledgeBase={() => {}} />);
    const colour = (t: string) => (screen.getByTitle(t).querySelector('svg') as SVGElement).style.color;
    expect([colour('消息'), colour('知识库'), colour('市场')]).toEqual(['rgb(97, 97, 97)', 'rgb(76, 175, 80)', 'rgb(97, 97, 97)']);
    expect(screen.getByTitle('点击更换头像').querySelector('[data-icon="account-circle"]')).not.toBeNull();
  });
});
