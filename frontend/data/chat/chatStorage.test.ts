import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../../test-support/fakeHost';
import { storageProvider } from '../storage/HostStorageProvider';
import { chatOrchestration } from './ChatOrchestration';
import { conversationStorage } from './ConversationStorage';
import { messageRepository } from './MessageRepository';
import { messageStorage } from './MessageStorage';
import type { CollaborationRecord } from './types';

let host: FakeHost;
let base: string;
let consoleError: ReturnType<typeof vi.spyOn>;

beforeEach(async () => {
  host = installFakeHost();
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
  base = `user_${await storageProvider.getDeviceId()}/chat`;
});

const table = () => host.readJson<Array<Record<string, unknown>>>(`${base}/conversations.json`)!;
const messagesKey = (cid: string) => `${base}/messages/${cid}/messages.json`;
const messagesOf = (cid: string) => host.readJson<Array<Record<string, unknown>>>(messagesKey(cid));
const ISO = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;

describe('conversations', () => {
  it('stores a new conversation first, with count 0 and without optional keys', async () => {
    const first = await conversationStorage.createConversation('新对话 1');
    const second = await conversationStorage.createConversation('新对话 2');
    expect(first.id).toMatch(/^conv_\d{13}_[0-9a-z]{7}$/);
    expect(first.createdAt).toBeInstanceOf(Date);
    const stored = table();
    expect(stored.map((c) => c.id)).toEqual([second.id, first.id]);
    expect(Object.keys(stored[1])).toEqual(['id', 'title', 'messageCount', 'createdAt', 'updatedAt']);
    expect(stored[1]).toMatchObject({ title: '新对话 1', messageCount: 0, createdAt: expect.stringMatching(ISO) });
    const loaded = await conversationStorage.loadConversations();
    expect(loaded[1].updatedAt).toEqual(first.updatedAt);
  });

  it('fails to create on a damaged table and keeps its bytes', async () => {
    host.write(`${base}/conversations.json`, 'garbage');
    await expect(conversationStorage.createConversation('x')).rejects.toThrow('Failed to create conversation');
    expect(host.read(`${base}/conversations.json`)).toBe('garbage');
    await expect(conversationStorage.loadConversations()).resolves.toEqual([]);
  });

  it('keeps every conversation created at once', async () => {
    host.latency = 1;
    await Promise.all(Array.from({ length: 8 }, (_, i) => conversationStorage.createConversation(`c${i}`)));
    expect(table()).toHaveLength(8);
  });
});

describe('messages and counters', () => {
  it('counts additions and takes the preview from the newest one', async () => {
    const c = await conversationStorage.createConversation('t');
    const before = table()[0].updatedAt as string;
    await new Promise((r) => setTimeout(r, 2));
    const long = 'x'.repeat(80);
    const user = await chatOrchestration.addMessage(c.id, { role: 'user', content: long, _shouldScrollOnRender: true });
    expect(user).toMatchObject({ conversationId: c.id, status: 'sent', isTemp: false, role: 'user' });
    expect(user.id).toMatch(/^msg_\d{13}_[0-9a-z]{7}$/);
    expect(user.createdAt).toEqual(user.updatedAt);
    expect(table()[0]).toMatchObject({ messageCount: 1, lastMessagePreview: 'x'.repeat(50) });
    expect(table()[0].updatedAt).not.toBe(before);
    await chatOrchestration.addMessage(c.id, { id: 'p1', role: 'assistant', content: '', _isStreaming: true });
    expect(table()[0]).toMatchObject({ messageCount: 2, lastMessagePreview: '' });
    await chatOrchestration.addMessage(c.id, { role: 'user', content: 'short text' });
    expect(table()[0].lastMessagePreview).toBe('short text');
    expect(messagesOf(c.id)!.map((m) => m.content)).toEqual([long, '', 'short text']);
  });

  it('drops the preview key when the last message goes, and keeps the entry in its place', async () => {
    const older = await conversationStorage.createConversation('old');
    await conversationStorage.createConversation('new');
    const m = await chatOrchestration.addMessage(older.id, { role: 'user', content: 'hi' });
    await chatOrchestration.deleteMessage(older.id, m.id);
    const entry = table()[1];
    expect(entry.id).toBe(older.id);
    expect(entry.messageCount).toBe(0);
    expect('lastMessagePreview' in entry).toBe(false);
  });

  it('stores a message for a conversation missing from the table without touching the table', async () => {
    await conversationStorage.createConversation('t');
    const bytes = host.read(`${base}/conversations.json`);
    await chatOrchestration.addMessage('conv_gone', { role: 'user', content: 'x' });
    expect(messagesOf('conv_gone')).toHaveLength(1);
    expect(host.read(`${base}/conversations.json`)).toBe(bytes);
  });

  it('keeps every message and the right count when many additions overlap', async () => {
    host.latency = 1;
    const c = await conversationStorage.createConversation('busy');
    await Promise.all(
      Array.from({ length: 25 }, (_, i) => chatOrchestration.addMessage(c.id, { id: `m${i}`, role: 'user', content: `${i}` })),
    );
    expect(messagesOf(c.id)!.map((m) => m.id)).toEqual(Array.from({ length: 25 }, (_, i) => `m${i}`));
    expect(table()[0].messageCount).toBe(25);
  });

  it('counts a file the page wrote without reading it back, and a seeded one by reading it', async () => {
    const c = await conversationStorage.createConversation('counted');
    host.write(messagesKey(c.id), '[{"id":"s1"},{"id":"s2"}]');
    await chatOrchestration.addMessage(c.id, { role: 'user', content: 'a' });
    expect(table()[0].messageCount).toBe(3);
    const loads = host.callsOf('load_data').filter((call) => call.args.key === messagesKey(c.id)).length;
    await chatOrchestration.addMessage(c.id, { role: 'user', content: 'b' });
    expect(table()[0].messageCount).toBe(4);
    expect(host.callsOf('load_data').filter((call) => call.args.key === messagesKey(c.id))).toHaveLength(loads);
  });

  it('adds to a message file it wrote without reading it again, as a full rewrite would', async () => {
    const cid = 'conv_1700000000000_textadd';
    host.write(messagesKey(cid), '[\n  {"id": "seeded", "content": "手写"}\n]');
    const added = [];
    for (const content of ['一 😀', 'two "quoted"']) added.push(await messageStorage.addMessage(cid, { role: 'user', content }));
    await messageStorage.updateMessage(cid, added[0].id, { content: '改过' });
    // The chat's counter step reads the file outside the queue; finding the same text keeps the fast path.
    await messageStorage.loadMessages(cid);
    const saves = host.callsOf('save_data').length;
    const stringify = vi.spyOn(JSON, 'stringify');
    added.push(await messageStorage.addMessage(cid, { role: 'assistant', content: 'three' }));
    expect(stringify.mock.calls.map(([value]) => Array.isArray(value))).toEqual([false]);
    stringify.mockRestore();
    expect(host.callsOf('save_data').length).toBe(saves + 1);
    expect(host.callsOf('load_data').filter((c) => c.args.key === messagesKey(cid))).toHaveLength(2);
    const text = host.read(messagesKey(cid))!;
    expect(text).toBe(JSON.stringify(JSON.parse(text)));
    expect(messagesOf(cid)!.map((m) => m.content)).toEqual(['手写', '改过', 'two "quoted"', 'three']);
    expect(messagesOf(cid)![3]).toEqual(JSON.parse(JSON.stringify(added[2])));
  });

  it('refuses changes of a damaged message file and reads it as empty', async () => {
    for (const bytes of ['{"id":"m1"}', 'not json']) {
      host.write(messagesKey('c1'), bytes);
      await expect(messageStorage.loadMessages('c1')).resolves.toEqual([]);
      await expect(messageStorage.addMessage('c1', { role: 'user', content: 'x' })).rejects.toThrow(/left unchanged/);
      await expect(messageStorage.updateMessage('c1', 'm1', { content: 'y' })).rejects.toThrow();
      await expect(messageStorage.deleteMessage('c1', 'm1')).rejects.toThrow();
      expect(host.read(messagesKey('c1'))).toBe(bytes);
    }
    expect(consoleError).toHaveBeenCalled();
  });

  it('lays updates over the stored record and leaves a file without that id alone', async () => {
    await messageStorage.addMessage('c1', { id: 'p', role: 'assistant', content: '', _isStreaming: true });
    const writes = host.callsOf('save_data').length;
    await messageStorage.updateMessage('c1', 'nope', { content: 'z' });
    expect(host.callsOf('save_data').length).toBe(writes);
    await messageStorage.updateMessage('c1', 'p', { id: 'p', content: 'done', status: 'sent' });
    expect(messagesOf('c1')![0]).toMatchObject({ id: 'p', content: 'done', _isStreaming: true });
  });

  it('revives dates on reading, and fills missing ones with the time of reading', async () => {
    host.write(
      messagesKey('c1'),
      JSON.stringify([
        { id: 'a', createdAt: '2025-01-31T08:05:09.123Z' },
        { id: 'b', createdAt: '' },
      ]),
    );
    const [a, b] = await messageStorage.loadMessages('c1');
    expect(a.createdAt.toISOString()).toBe('2025-01-31T08:05:09.123Z');
    expect(a.updatedAt).toBeInstanceOf(Date);
    expect(b.createdAt).toBeInstanceOf(Date);
    await messageStorage.addMessage('c2', { id: 'k', role: 'user', content: '', createdAt: '2025-01-31T08:05:09.123Z' });
    expect(messagesOf('c2')![0].createdAt).toBe('2025-01-31T08:05:09.123Z');
  });

  it('clears the counters with the directory, and deletes a conversation that never had one', async () => {
    const c = await conversationStorage.createConversation('t');
    await chatOrchestration.addMessage(c.id, { role: 'user', content: 'x' });
    await messageRepository.saveCollaboration(c.id, 0, {} as CollaborationRecord);
    await chatOrchestration.clearMessages(c.id);
    expect([...host.files.keys()].filter((k) => k.includes('/messages/'))).toEqual([]);
    expect(table()[0].messageCount).toBe(0);
    expect('lastMessagePreview' in table()[0]).toBe(false);
    const empty = await conversationStorage.createConversation('never used');
    await expect(chatOrchestration.deleteConversation(empty.id)).resolves.toBe(true);
    expect(table().map((x) => x.id)).toEqual([c.id]);
  });

  it('empties the table after removing every directory', async () => {
    const a = await conversationStorage.createConversation('a');
    const b = await conversationStorage.createConversation('b');
    await chatOrchestration.addMessage(a.id, { role: 'user', content: 'x' });
    await chatOrchestration.addMessage(b.id, { role: 'user', content: 'y' });
    await chatOrchestration.clearAll();
    expect(table()).toEqual([]);
    expect([...host.files.keys()].filter((k) => k.includes('/messages/'))).toEqual([]);
  });
});

describe('collaboration records', () => {
  it('writes two-space JSON under a zero-padded index and never fails', async () => {
    const record = { timestamp: 't', userMessageId: 'u', aiMessageId: 'a' } as CollaborationRecord;
    await messageRepository.saveCollaboration('c1', 7, record);
    await messageRepository.saveCollaboration('c1', 1000, record);
    await messageRepository.saveCollaboration('c1', 7, { ...record, timestamp: 't2' });
    expect(host.read(`${base}/messages/c1/collaboration_007.json`)).toBe(JSON.stringify({ ...record, timestamp: 't2' }, null, 2));
    expect(host.read(`${base}/messages/c1/collaboration_1000.json`)).toContain('\n  "timestamp"');
    host.fail('save_data', '写入文件失败: Permission denied (os error 13)');
    await expect(messageRepository.saveCollaboration('c1', 8, record)).resolves.toBeUndefined();
    expect(consoleError).toHaveBeenCalled();
  });
});
