import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../../test-support/fakeHost';
import { storageProvider } from '../storage/HostStorageProvider';
import { useChatStore } from './chatStore';

let host: FakeHost;
let base: string;
const initial = useChatStore.getState();
const store = () => useChatStore.getState();

beforeEach(async () => {
  host = installFakeHost();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  useChatStore.setState(initial, true);
  base = `user_${await storageProvider.getDeviceId()}/chat`;
});

const table = () => host.readJson<Array<Record<string, unknown>>>(`${base}/conversations.json`) ?? [];
const fileOf = (cid: string) => host.readJson<Array<Record<string, unknown>>>(`${base}/messages/${cid}/messages.json`);

async function createConversations(n: number): Promise<string[]> {
  for (let i = 0; i < n; i++) await store().createConversation();
  return store().conversations.map((c) => c.id);
}

describe('conversations in the chat store', () => {
  it('names new conversations by count and selects them, even when a title repeats', async () => {
    await store().createConversation();
    expect(store().conversations[0].title).toBe('新对话 1');
    expect(store().activeConversationId).toBe(store().conversations[0].id);
    await createConversations(2);
    await store().renameConversation(store().conversations[0].id, '新对话 4');
    await store().createConversation();
    expect(store().conversations.map((c) => c.title)).toEqual(['新对话 4', '新对话 4', '新对话 2', '新对话 1']);
    expect(table().map((c) => c.title)).toEqual(['新对话 4', '新对话 4', '新对话 2', '新对话 1']);
  });

  it('renames in place with a new updatedAt, and fails for an unknown id', async () => {
    const [, middle] = await createConversations(3);
    const before = store().conversations[1].updatedAt.getTime();
    await new Promise((r) => setTimeout(r, 2));
    await store().renameConversation(middle, '计划');
    expect(store().conversations[1]).toMatchObject({ id: middle, title: '计划' });
    expect(store().conversations[1].updatedAt.getTime()).toBeGreaterThan(before);
    await expect(store().renameConversation('conv_x', 'y')).rejects.toThrow('Record with id conv_x not found');
  });

  it('moves the selection to the newest remaining conversation only when the active one goes', async () => {
    const [newest, middle, oldest] = await createConversations(3);
    store().selectConversation(middle);
    await store().deleteConversation(oldest);
    expect(store().activeConversationId).toBe(middle);
    await store().deleteConversation(middle);
    expect(store().activeConversationId).toBe(newest);
    await store().deleteConversation(newest);
    expect(store().activeConversationId).toBeNull();
    expect(table()).toEqual([]);
  });

  it('leaves the state alone when a change cannot be stored', async () => {
    await createConversations(1);
    const snapshot = store().conversations;
    host.fail('save_data', '写入文件失败: Permission denied (os error 13)');
    await expect(store().createConversation()).rejects.toThrow('Failed to create conversation');
    await expect(store().deleteConversation(snapshot[0].id)).rejects.toBe('写入文件失败: Permission denied (os error 13)');
    expect(store().conversations).toBe(snapshot);
  });
});

describe('messages in the chat store', () => {
  it('completes added messages and shows them in order', async () => {
    const [cid] = await createConversations(1);
    await store().addMessage(cid, { role: 'user', content: 'hello', status: '' });
    const [m] = store().getMessages(cid);
    expect(m.id).toMatch(/^[0-9a-z]{8}_[0-9a-z]{9}_[0-9a-z]{5}$/);
    expect(m).toMatchObject({ conversationId: cid, status: 'sent', isTemp: false });
    expect(fileOf(cid)![0].id).toBe(m.id);
    expect(table()[0]).toMatchObject({ messageCount: 1, lastMessagePreview: 'hello' });
    expect(store().getMessages('conv_unknown')).toEqual([]);
  });

  it('shows a message whose write failed until the conversation is loaded again', async () => {
    const [cid] = await createConversations(1);
    host.fail('save_data', '写入文件失败: No space left on device (os error 28)');
    await store().addMessage(cid, { id: 'm1', role: 'user', content: 'lost' });
    expect(
      store()
        .getMessages(cid)
        .map((m) => m.id),
    ).toEqual(['m1']);
    await store().loadMessages(cid);
    expect(store().getMessages(cid)).toEqual([]);
  });

  it('shows a message once when a load lands between its write and its display', async () => {
    const [cid] = await createConversations(1);
    host.latency = 2;
    const adding = store().addMessage(cid, { id: 'm1', role: 'user', content: 'x' });
    while (!fileOf(cid)) await new Promise((r) => setTimeout(r, 1));
    await store().loadMessages(cid);
    await adding;
    expect(
      store()
        .getMessages(cid)
        .map((m) => m.id),
    ).toEqual(['m1']);
  });

  it('stores a replacement as sent over its placeholder without touching the counters', async () => {
    const [cid] = await createConversations(1);
    await store().addMessage(cid, { id: 'p', role: 'assistant', content: '', _isStreaming: true });
    const counters = table()[0];
    await store().replaceMessage(cid, 'p', { id: 'p', role: 'assistant', content: 'answer', status: 'error' });
    expect(store().getMessages(cid)[0]).toMatchObject({ content: 'answer', status: 'sent' });
    expect(fileOf(cid)![0]).toMatchObject({ content: 'answer', status: 'sent', _isStreaming: true });
    expect(table()[0]).toEqual(counters);
  });

  it('keeps a finished reply whose placeholder never reached the file, unless the conversation is gone', async () => {
    const [cid, other] = await createConversations(2);
    await store().replaceMessage(cid, 'p', { id: 'p', role: 'assistant', content: 'kept' });
    expect(fileOf(cid)).toEqual([expect.objectContaining({ id: 'p', content: 'kept', conversationId: cid })]);
    await store().deleteConversation(other);
    await store().replaceMessage(other, 'q', { id: 'q', role: 'assistant', content: 'dropped' });
    expect(fileOf(other)).toBeUndefined();
  });

  it('removes a message for a null replacement and recounts', async () => {
    const [cid] = await createConversations(1);
    await store().addMessage(cid, { id: 'a', role: 'user', content: 'one' });
    await store().addMessage(cid, { id: 'b', role: 'assistant', content: 'two' });
    await store().replaceMessage(cid, 'b', null);
    expect(
      store()
        .getMessages(cid)
        .map((m) => m.id),
    ).toEqual(['a']);
    expect(fileOf(cid)!.map((m) => m.id)).toEqual(['a']);
    expect(table()[0]).toMatchObject({ messageCount: 1, lastMessagePreview: 'one' });
  });

  it('loads nothing for an empty id and replaces the list on a load', async () => {
    const [cid] = await createConversations(1);
    await store().addMessage(cid, { id: 'a', role: 'user', content: 'x' });
    store().updateMessageStatus(cid, 'a', 'error');
    expect(store().getMessages(cid)[0].status).toBe('error');
    const before = store();
    await store().loadMessages('');
    expect(store()).toBe(before);
    await store().loadMessages(cid);
    expect(store().getMessages(cid)[0]).toMatchObject({ id: 'a', status: 'sent' });
    expect(store().loading).toBe(false);
    await store().clearMessages(cid);
    expect(store().getMessages(cid)).toEqual([]);
    expect(fileOf(cid)).toBeUndefined();
  });
});
