import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../test-support/fakeHost';
import { storageProvider } from '../data/storage/HostStorageProvider';
import { documentIndexStorage } from './DocumentIndexStorage';
import { documentContentRepository, documentContentStorage } from './DocumentContentStorage';
import { DocumentEventManager } from './DocumentEventManager';
import type { KnowledgeItem } from './types';

let host: FakeHost;
let user: string;
const indexKey = () => `${user}/knowledge/index.json`;

beforeEach(async () => {
  host = installFakeHost();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  user = `user_${await storageProvider.getDeviceId()}`;
});

const doc = (id: string, extra: Partial<KnowledgeItem> = {}): KnowledgeItem => ({
  id,
  title: id,
  content: 'c',
  createdAt: '2024-05-01T10:00:00.000Z',
  updatedAt: '2024-05-01T10:00:00.000Z',
  fileType: 'txt',
  ...extra,
});

describe('knowledge index', () => {
  it('reads a missing file as empty; the first addition writes a compact one-item array at index.json', async () => {
    expect(await documentIndexStorage.loadDocuments()).toEqual([]);
    await documentIndexStorage.addDocument(doc('a'));
    expect(host.files.get(`${user}/knowledge/index.json`)).toBe(JSON.stringify([doc('a')]));
    await documentIndexStorage.addFolder(doc('f', { fileType: 'folder', content: undefined }));
    expect(host.readJson<KnowledgeItem[]>(indexKey())!.map((i) => i.id)).toEqual(['f', 'a']);
  });

  it('parses createdAt into a date and leaves updatedAt as text; written back both are ISO text', async () => {
    host.write(indexKey(), JSON.stringify([doc('a'), doc('b')]));
    const [a] = await documentIndexStorage.loadDocuments();
    expect(a.createdAt).toBeInstanceOf(Date);
    expect((a.createdAt as Date).toISOString()).toBe('2024-05-01T10:00:00.000Z');
    expect(a.updatedAt).toBe('2024-05-01T10:00:00.000Z');
    await documentIndexStorage.updateDocumentTitle('b', 'B');
    expect(host.readJson<KnowledgeItem[]>(indexKey())).toEqual([doc('a'), doc('b', { title: 'B' })]);
  });

  it('keeps places and other fields on updates; none as parent removes the field', async () => {
    host.write(indexKey(), JSON.stringify([doc('a', { parentId: 'f', metadata: { k: 1 } }), doc('b')]));
    await documentIndexStorage.updateDocumentParent('a', null);
    await documentIndexStorage.touchDocument('b');
    const stored = host.readJson<KnowledgeItem[]>(indexKey())!;
    expect(stored[0]).toEqual({ ...doc('a', { metadata: { k: 1 } }) });
    expect('parentId' in stored[0]).toBe(false);
    expect(stored[1].updatedAt).not.toBe('2024-05-01T10:00:00.000Z');
    expect(stored[1].createdAt).toBe('2024-05-01T10:00:00.000Z');
  });

  it('exists tests ignore the kind; unknown ids: removal is no failure, updates fail', async () => {
    host.write(indexKey(), JSON.stringify([doc('d'), doc('f', { fileType: 'folder' })]));
    expect(await documentIndexStorage.documentExists('f')).toBe(true);
    expect(await documentIndexStorage.folderExists('d')).toBe(true);
    expect(await documentIndexStorage.documentExists('x')).toBe(false);
    const before = host.read(indexKey());
    await documentIndexStorage.removeDocument('x');
    expect(host.read(indexKey())).toBe(before);
    await expect(documentIndexStorage.updateDocumentTitle('x', 't')).rejects.toThrow('Record with id x not found');
    await documentIndexStorage.removeFolder('f');
    expect(host.readJson<KnowledgeItem[]>(indexKey())!.map((i) => i.id)).toEqual(['d']);
  });

  it('a damaged index loads as empty but is never overwritten', async () => {
    host.write(indexKey(), '[{"id":');
    expect(await documentIndexStorage.loadDocuments()).toEqual([]);
    expect(vi.mocked(console.error).mock.calls.some((c) => String(c[0]).includes('Failed to load documents:'))).toBe(true);
    await expect(documentIndexStorage.addDocument(doc('a'))).rejects.toThrow();
    expect(host.read(indexKey())).toBe('[{"id":');
  });

  it('overlapping changes are queued, so none is lost', async () => {
    host.latency = 2;
    host.write(indexKey(), JSON.stringify([doc('a'), doc('b')]));
    await Promise.all([
      documentIndexStorage.addDocument(doc('n1')),
      documentIndexStorage.updateDocumentTitle('a', 'A'),
      documentIndexStorage.addDocument(doc('n2')),
      documentIndexStorage.removeDocument('b'),
    ]);
    const stored = host.readJson<KnowledgeItem[]>(indexKey())!;
    expect(stored.map((i) => [i.id, i.title])).toEqual([
      ['n2', 'n2'],
      ['n1', 'n1'],
      ['a', 'A'],
    ]);
  });
});

describe('content files', () => {
  it.each([
    ['top level', undefined, 'txt', 'knowledge/doc_d1.txt'],
    ['empty folder path', '', 'docx', 'knowledge/doc_d1.docx'],
    ['two deep', 'F1/F2', 'txt', 'knowledge/F1/F2/doc_d1.txt'],
  ])('%s: stored verbatim at its own name, without .json', async (_label, folderPath, type, rel) => {
    await documentContentStorage.saveContent('d1', '第一行\n{"x":1}', type, folderPath);
    expect(host.files.get(`${user}/${rel}`)).toBe('第一行\n{"x":1}');
    expect(await documentContentStorage.getContent('d1', type, folderPath)).toBe('第一行\n{"x":1}');
    await documentContentStorage.deleteContent('d1', type, folderPath);
    expect(host.files.has(`${user}/${rel}`)).toBe(false);
  });

  it('builds keys with ".txt" by default; a missing file reads as none and deletes without failure', async () => {
    expect(await documentContentRepository.buildKey('x')).toBe(`${user}/knowledge/doc_x.txt`);
    expect(await documentContentStorage.getContent('x')).toBeNull();
    await expect(documentContentStorage.deleteContent('x')).resolves.toBeUndefined();
  });

  it('a failed write is thrown to the caller', async () => {
    host.fail('save_data', '写入文件失败: No space left on device (os error 28)');
    await expect(documentContentStorage.saveContent('x', 't')).rejects.toBe('写入文件失败: No space left on device (os error 28)');
  });
});

describe('change events', () => {
  it('calls each subscriber once per notify, in order, until it unsubscribes', () => {
    const events = new DocumentEventManager();
    const calls: string[] = [];
    const a = () => calls.push('a');
    const offA = events.subscribe(a);
    events.subscribe(a);
    events.subscribe(() => calls.push('b'));
    events.notify();
    offA();
    events.notify();
    expect(calls).toEqual(['a', 'b', 'b']);
  });
});
