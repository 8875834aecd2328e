import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../test-support/fakeHost';
import { storageProvider } from '../data/storage/HostStorageProvider';
import { documentFolderService } from './DocumentFolderService';
import { KnowledgeService } from './KnowledgeService';
import { documentEventManager } from './DocumentEventManager';
import { createKnowledgeOperations } from './useKnowledgeOperations';
import { documentFileService } from './DocumentFileService';
import { knowledgeFileSystemRepository } from './KnowledgeFileSystemRepository';
import { documentDataService } from './DocumentDataService';
import type { KnowledgeItem } from './types';

let host: FakeHost;
let user: string;
let notified: number;

beforeEach(async () => {
  host = installFakeHost();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  user = `user_${await storageProvider.getDeviceId()}`;
  notified = 0;
  const off = documentEventManager.subscribe(() => notified++);
  return off;
});

const index = () => host.readJson<KnowledgeItem[]>(`${user}/knowledge/index.json`) ?? [];
const file = (rel: string) => host.files.get(`${user}/knowledge/${rel}`);
const knowledgeFiles = () =>
  [...host.files.keys()]
    .filter((k) => k.startsWith(`${user}/knowledge/doc`) || (k.includes('/knowledge/') && !k.endsWith('index.json')))
    .sort();
const indexWrites = () => host.callsOf('save_data').filter((c) => c.args.key.endsWith('knowledge/index.json')).length;

/** F1 ⊃ (F2 ⊃ d2, d1); top-level d0. */
async function tree() {
  const f1 = await KnowledgeService.createFolder({ title: 'F1' });
  const f2 = await KnowledgeService.createFolder({ title: 'F2', parent_id: f1.id });
  const d1 = await KnowledgeService.createDocument({ title: 'd1', content: 'one', parent_id: f1.id });
  const d2 = await KnowledgeService.createDocument({ title: 'd2', content: 'two', parent_id: f2.id });
  const d0 = await KnowledgeService.createDocument({ title: 'd0', content: 'zero' });
  return { f1, f2, d1, d2, d0 };
}

describe('creating', () => {
  it.each([
    [{ file_type: 'docx' }, 'docx', /^新建Word文档_\d{13}$/],
    [{ file_type: 'pdf' }, 'txt', /^新建文本文档_\d{13}$/],
    [{}, 'txt', /^新建文本文档_\d{13}$/],
  ])('the facade with %j makes a %s document with a default title', async (args, type, title) => {
    const item = await KnowledgeService.createDocument(args);
    expect(item.fileType).toBe(type);
    expect(item.title).toMatch(title);
    expect(file(`doc_${item.id}.${type}`)).toBe('');
  });

  it.each([
    ['report.txt', 'report'],
    ['notes.md.txt', 'notes'],
    ['app.tsx', 'app.tsx'],
  ])('title %j is stored as %j', async (given, stored) => {
    expect((await KnowledgeService.createDocument({ title: given })).title).toBe(stored);
  });

  it('stores the item first in the index with its fields in order and the text in its content file', async () => {
    const { f1, f2, d2 } = await tree();
    expect(f2.id).toMatch(/^\d{13}_F2$/);
    expect(host.callsOf('create_folder').map((c) => c.args.folderPath)).toEqual([
      `${user}/knowledge/${f1.id}`,
      `${user}/knowledge/${f1.id}/${f2.id}`,
    ]);
    expect(file(`${f1.id}/${f2.id}/doc_${d2.id}.txt`)).toBe('two');
    const stored = index();
    expect(stored.map((i) => i.title)).toEqual(['d0', 'd2', 'd1', 'F2', 'F1']);
    expect(Object.keys(stored[1])).toEqual(['id', 'title', 'content', 'createdAt', 'updatedAt', 'fileType', 'parentId']);
    expect(Object.keys(stored[0])).toEqual(['id', 'title', 'content', 'createdAt', 'updatedAt', 'fileType']);
    expect(stored[1].createdAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(notified).toBe(5);
  });

  it('ids made at once from one title never collide, and overlapping creations all land', async () => {
    host.latency = 1;
    const ops = createKnowledgeOperations();
    const results = await Promise.all(
      Array.from({ length: 6 }, (_, i) => ops.createDocument('txt', null, { filename: '回复', content: `text ${i}` })),
    );
    const ids = results.map((r) => (r.success ? r.documentId : r.error));
    expect(new Set(ids).size).toBe(6);
    expect(
      index()
        .map((i) => i.id)
        .sort(),
    ).toEqual([...ids].sort());
    ids.forEach((id, i) => expect(file(`doc_${id}.txt`)).toBe(`text ${i}`));
  });

  it('a parent that names no folder is refused and nothing is written', async () => {
    const { d0 } = await tree();
    const before = host.read(`${user}/knowledge/index.json`);
    const files = knowledgeFiles();
    for (const parent of ['nope', d0.id]) {
      await expect(KnowledgeService.createDocument({ title: 'x', parent_id: parent })).rejects.toThrow('Folder not found');
      await expect(KnowledgeService.createFolder({ title: 'x', parent_id: parent })).rejects.toThrow('Folder not found');
      await expect(KnowledgeService.getOrCreateFolder({ title: 'x', parent_id: parent })).rejects.toThrow('Folder not found');
    }
    expect(host.read(`${user}/knowledge/index.json`)).toBe(before);
    expect(knowledgeFiles()).toEqual(files);
  });

  it('a directory the host cannot create leaves no index item and passes the host text on', async () => {
    host.fail('create_folder', '创建文件夹失败: Permission denied (os error 13)');
    await expect(KnowledgeService.createFolder({ title: 'F' })).rejects.toBe('创建文件夹失败: Permission denied (os error 13)');
    expect(index()).toEqual([]);
  });
});

describe('get or create', () => {
  it('finds the folder made before, shares one creation between overlapping calls, and minds letter case', async () => {
    host.latency = 1;
    const [a, b] = await Promise.all([
      KnowledgeService.getOrCreateFolder({ title: 'Specs' }),
      KnowledgeService.getOrCreateFolder({ title: 'Specs' }),
    ]);
    expect(b.id).toBe(a.id);
    expect((await documentFolderService.getOrCreateFolder('Specs', null)).id).toBe(a.id);
    const inner = await documentFolderService.getOrCreateFolder('Specs', a.id);
    expect(inner.id).not.toBe(a.id);
    const other = await documentFolderService.getOrCreateFolder('specs');
    expect(other.id).not.toBe(a.id);
    expect(index().filter((i) => i.fileType === 'folder')).toHaveLength(3);
    expect(documentFolderService.folderCreationLocks.size).toBe(0);
  });
});

describe('deleting', () => {
  it('removes a folder with everything below it in one index write and one announcement', async () => {
    const { f1, d0 } = await tree();
    const writes = indexWrites();
    notified = 0;
    await KnowledgeService.deleteResource({ id: f1.id, type: 'folder' });
    expect(index().map((i) => i.id)).toEqual([d0.id]);
    expect(knowledgeFiles()).toEqual([`${user}/knowledge/doc_${d0.id}.txt`]);
    expect([...host.folders].filter((f) => f.includes(f1.id))).toEqual([]);
    expect(indexWrites() - writes).toBe(1);
    expect(notified).toBe(1);
  });

  it('refuses an id of the wrong kind, so no folder leaves orphans behind', async () => {
    const { f1, d0 } = await tree();
    const before = host.read(`${user}/knowledge/index.json`);
    await expect(KnowledgeService.deleteResource({ id: f1.id, type: 'document' })).rejects.toThrow('Document not found');
    await expect(KnowledgeService.deleteResource({ id: d0.id, type: 'folder' })).rejects.toThrow('Folder not found');
    await expect(KnowledgeService.deleteDocument('missing')).rejects.toThrow('Document not found');
    await KnowledgeService.deleteResource({ id: d0.id, type: 'task' });
    expect(host.read(`${user}/knowledge/index.json`)).toBe(before);
    await KnowledgeService.deleteDocument(d0.id);
    expect(file(`doc_${d0.id}.txt`)).toBeUndefined();
    expect(index().some((i) => i.id === d0.id)).toBe(false);
  });
});

describe('renaming and moving', () => {
  it('renames with the title stripped; id, updatedAt and places stay', async () => {
    const { d1, f2 } = await tree();
    await KnowledgeService.renameResource({ id: d1.id, type: 'document', new_name: 'Plan.md' });
    await KnowledgeService.renameFolder(f2.id, 'Inner');
    const stored = index();
    expect(stored.find((i) => i.id === d1.id)).toMatchObject({ title: 'Plan', updatedAt: d1.updatedAt });
    expect(stored.find((i) => i.id === f2.id)!.title).toBe('Inner');
    await expect(KnowledgeService.renameDocument('nope', 'x')).rejects.toThrow('Document not found');
    await expect(KnowledgeService.renameFolder('nope', 'x')).rejects.toThrow('Folder not found');
  });

  it('refuses moving a folder into itself or below itself, or to a target that is no folder', async () => {
    const { f1, f2, d0 } = await tree();
    const before = host.read(`${user}/knowledge/index.json`);
    const cases: Array<[string, string, string]> = [
      [f1.id, f1.id, 'Cannot move folder into itself'],
      [f1.id, f2.id, 'Cannot move folder into its own subfolder'],
      [f1.id, d0.id, 'Folder not found'],
      [f1.id, 'nope', 'Folder not found'],
      [d0.id, f1.id, 'Folder not found'],
    ];
    for (const [id, target, error] of cases) {
      await expect(documentFolderService.moveFolder(id, target)).rejects.toThrow(error);
    }
    await expect(documentFolderService.moveDocument(f1.id, null)).rejects.toThrow(
      'Cannot move folder with moveDocument, use moveFolder instead',
    );
    await expect(documentFolderService.moveDocument(d0.id, 'nope')).rejects.toThrow('Folder not found');
    expect(host.read(`${user}/knowledge/index.json`)).toBe(before);
    expect(host.callsOf('move_item')).toEqual([]);
  });

  it('moves a folder with its tree; every text stays readable; to its own parent nothing moves on disk', async () => {
    const { f1, f2, d1, d2, d0 } = await tree();
    const g = await KnowledgeService.createFolder({ title: 'G' });
    const moved = await KnowledgeService.moveResource({ id: f1.id, type: 'folder', target_parent_id: g.id });
    expect(moved).toMatchObject({ id: f1.id, parentId: g.id });
    expect(host.callsOf('move_item')[0].args).toEqual({
      oldPath: `${user}/knowledge/${f1.id}`,
      newPath: `${user}/knowledge/${g.id}/${f1.id}`,
    });
    expect((await documentFolderService.getDocument(d1.id))!.content).toBe('one');
    expect((await documentFolderService.getDocument(d2.id))!.content).toBe('two');
    expect(file(`${g.id}/${f1.id}/${f2.id}/doc_${d2.id}.txt`)).toBe('two');
    await documentFolderService.moveFolder(f2.id, f1.id);
    expect(host.callsOf('move_item')).toHaveLength(1);
    const toTop = await documentFolderService.moveFolder(f1.id, undefined);
    expect('parentId' in toTop).toBe(false);
    expect(file(`${f1.id}/doc_${d1.id}.txt`)).toBe('one');
    expect((await documentFolderService.getDocument(d0.id))!.content).toBe('zero');
  });

  it('moves a document’s content file, or only its parent when it has none', async () => {
    const { f1, d0, d1 } = await tree();
    const item = await KnowledgeService.moveResource({ id: d0.id, type: 'document', target_parent_id: f1.id });
    expect(item).toMatchObject({ id: d0.id, parentId: f1.id, content: 'zero' });
    expect(file(`doc_${d0.id}.txt`)).toBeUndefined();
    expect(file(`${f1.id}/doc_${d0.id}.txt`)).toBe('zero');
    host.files.delete(`${user}/knowledge/${f1.id}/doc_${d1.id}.txt`);
    const bare = await documentFolderService.moveDocument(d1.id, null);
    expect(bare).toMatchObject({ id: d1.id, content: '' });
    expect('parentId' in index().find((i) => i.id === d1.id)!).toBe(false);
    expect(await KnowledgeService.moveResource({ id: d1.id, type: 'task', target_parent_id: null })).toBeUndefined();
  });

  it('a content read that fails stops the move instead of losing the text', async () => {
    const { f1, d0 } = await tree();
    host.fail('load_data', '读取文件失败: Input/output error (os error 5)', (a) => a.key.endsWith(`doc_${d0.id}.txt`));
    await expect(documentFolderService.moveDocument(d0.id, f1.id)).rejects.toBe('读取文件失败: Input/output error (os error 5)');
    expect(index().find((i) => i.id === d0.id)!.parentId).toBeUndefined();
    expect(file(`doc_${d0.id}.txt`)).toBe('zero');
  });
});

describe('reading', () => {
  it('gives a document its current text, a folder as it is, and builds folder paths', async () => {
    const { f1, f2, d2 } = await tree();
    expect(await documentFolderService.getDocument(d2.id)).toMatchObject({ content: 'two', parentId: f2.id });
    expect(await documentFolderService.getDocument(f1.id)).toMatchObject({ id: f1.id, fileType: 'folder' });
    expect(await documentFolderService.getDocument('nope')).toBeNull();
    expect(await documentFolderService.buildFolderPath(f2.id)).toBe(`${f1.id}/${f2.id}`);
    expect(await documentFolderService.buildFolderPath(d2.id)).toBe('');
    expect((await KnowledgeService.listDocuments())[0].createdAt).toBeInstanceOf(Date);
  });
});

describe('knowledge operations hook', () => {
  it('uploads a picture as a text document titled with the whole name, a Word file as docx without its extension', async () => {
    const picked = [
      { content: 'iVBORw0=', fileType: 'jpg', filename: 'photo.jpg', path: '/p/photo.jpg' },
      { content: 'UEsDBA==', fileType: 'docx', filename: 'Plan.docx', path: '/p/Plan.docx' },
    ];
    host.on('open_document_dialog', () => JSON.stringify(picked.shift()));
    const ops = createKnowledgeOperations();
    const a = await ops.uploadDocument(null);
    const b = await ops.uploadDocument(null);
    const stored = index();
    expect(stored.map((i) => [i.title, i.fileType])).toEqual([
      ['Plan', 'docx'],
      ['photo.jpg', 'txt'],
    ]);
    expect(a.success && file(`doc_${a.documentId}.txt`)).toBe('iVBORw0=');
    expect(b.success && file(`doc_${b.documentId}.docx`)).toBe('UEsDBA==');
  });

  it('answers failures as results: a cancelled upload, a refused folder', async () => {
    host.fail('open_document_dialog', '用户取消选择');
    host.fail('create_folder', '创建文件夹失败: Permission denied (os error 13)');
    const ops = createKnowledgeOperations();
    expect(await ops.uploadDocument(null)).toEqual({ success: false, error: 'Failed to upload document' });
    expect(await ops.createFolder(null)).toEqual({ success: false, error: 'Failed to create folder' });
    expect(await ops.createDocument('txt', 'nope')).toEqual({ success: false, error: 'Folder not found' });
    const created = await ops.createFolder(undefined);
    expect(created.success).toBe(false);
  });
});

describe('file commands', () => {
  it('sends the host paths below the device directory and null for an absent or empty parent', async () => {
    host.on('open_document_file', () => null).on('download_folder', () => '/home/u/Downloads/Reports');
    await knowledgeFileSystemRepository.createFolder('knowledge/F1');
    await knowledgeFileSystemRepository.deleteFolder('knowledge/F1');
    await knowledgeFileSystemRepository.move('knowledge/F1', 'knowledge/G/F1');
    await documentFileService.openDocument('d1');
    await documentFileService.openDocument('d1', '.docx', '');
    await documentFileService.openDocument('d1', '.txt', 'F1/F2');
    const path = await documentFileService.downloadFolder('F2', 'Reports', 'F1');
    expect(path).toBe('/home/u/Downloads/Reports');
    const deviceId = user.slice(5);
    expect(host.calls.filter((c) => !['load_data', 'save_data'].includes(c.cmd)).map((c) => [c.cmd, c.args])).toEqual([
      ['create_folder', { folderPath: `${user}/knowledge/F1` }],
      ['delete_folder', { folderPath: `${user}/knowledge/F1` }],
      ['move_item', { oldPath: `${user}/knowledge/F1`, newPath: `${user}/knowledge/G/F1` }],
      ['open_document_file', { documentId: 'd1', userId: deviceId, extension: '.txt', parentId: null }],
      ['open_document_file', { documentId: 'd1', userId: deviceId, extension: '.docx', parentId: null }],
      ['open_document_file', { documentId: 'd1', userId: deviceId, extension: '.txt', parentId: 'F1/F2' }],
      ['download_folder', { folderId: 'F2', folderName: 'Reports', userId: deviceId, parentId: 'F1' }],
    ]);
  });

  it('parses the upload answer, passes refusals on unchanged and reports them twice', async () => {
    const picked = { content: 'hi', fileType: 'txt', filename: 'a.md', path: '/x/a.md' };
    host.on('open_document_dialog', () => JSON.stringify(picked));
    expect(await documentFileService.uploadDocument()).toEqual(picked);
    const errors = vi.mocked(console.error);
    errors.mockClear();
    host.fail('save_document_dialog', '用户取消保存');
    await expect(documentFileService.downloadDocument('d1', 'text', 'Report')).rejects.toBe('用户取消保存');
    expect(host.callsOf('save_document_dialog')[0].args).toEqual({
      documentId: 'd1',
      content: 'text',
      suggestedName: 'Report',
      extension: '.txt',
    });
    expect(errors.mock.calls.filter((c) => String(c[0]).includes('[ErrorHandlingService]'))).toHaveLength(2);
  });
});

describe('document data service', () => {
  it('lists every item, a folder’s direct children, or nothing for an unknown parent', async () => {
    const { f1, f2, d1 } = await tree();
    expect(await documentDataService.listFiles({})).toHaveLength(5);
    expect((await documentDataService.listFiles({ parentId: f1.id })).map((i) => i.id)).toEqual([d1.id, f2.id]);
    expect(await documentDataService.listFiles({ parentId: 'nope' })).toEqual([]);
    expect(Object.keys((await documentDataService.listFiles({ parentId: f1.id }))[0])).toEqual([
      'id',
      'title',
      'fileType',
      'parentId',
      'createdAt',
      'updatedAt',
    ]);
  });

  it('reads by type, writes the content file only, and refuses folders and unknown ids', async () => {
    const { f1, d2 } = await tree();
    notified = 0;
    expect(await documentDataService.readFile(f1.id)).toEqual({ type: 'folder' });
    await new Promise((r) => setTimeout(r, 2));
    await documentDataService.writeFile(d2.id, 'new text');
    expect(await documentDataService.readFile(d2.id)).toEqual({ type: 'text', content: 'new text' });
    const stored = index().find((i) => i.id === d2.id)!;
    expect(stored.content).toBe('two');
    expect(stored.updatedAt).not.toBe(d2.updatedAt);
    await expect(documentDataService.writeFile(f1.id, 'x')).rejects.toThrow('Cannot write content to a folder');
    await expect(documentDataService.readFile('nope')).rejects.toThrow('File not found: nope');
    await expect(documentDataService.writeFile('nope', 'x')).rejects.toThrow('File not found: nope');
    host.files.delete(`${user}/knowledge/${f1.id}/doc_${index().find((i) => i.title === 'd1')!.id}.txt`);
    expect(await documentDataService.readFile(index().find((i) => i.title === 'd1')!.id)).toEqual({ type: 'text', content: '' });
    expect(notified).toBe(0);
  });

  it('reads task items as JSON and other types by their metadata', async () => {
    const now = new Date().toISOString();
    host.write(
      `${user}/knowledge/index.json`,
      JSON.stringify([
        { id: 't', title: 'T', createdAt: now, updatedAt: now, fileType: 'task' },
        { id: 'u', title: 'U', createdAt: now, updatedAt: now, fileType: 'task' },
        { id: 'p', title: 'P', createdAt: now, updatedAt: now, fileType: 'pdf' },
      ]),
    );
    host.write(`${user}/knowledge/doc_t.txt`, '{"step":1}');
    expect(await documentDataService.readFile('t')).toEqual({ type: 'task', content: '{"step":1}', metadata: { step: 1 } });
    expect(await documentDataService.readFile('u')).toEqual({ type: 'task', metadata: {} });
    expect(await documentDataService.readFile('p')).toEqual({ type: 'pdf', metadata: { fileType: 'pdf', title: 'P' } });
  });

  it('copies a document with a UUID, "(copy)" title and its content; empty content makes no file', async () => {
    const { f1, d1 } = await tree();
    const copy = await documentDataService.copyFile(d1.id, '', undefined);
    expect(copy).toMatchObject({ title: 'd1 (copy)', parentId: f1.id, fileType: 'txt' });
    expect(copy.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(file(`${f1.id}/doc_${copy.id}.txt`)).toBe('one');
    expect(index()[0]).toMatchObject({ id: copy.id, content: 'one' });
    const empty = await KnowledgeService.createDocument({ title: 'e' });
    const emptyCopy = await documentDataService.copyFile(empty.id, 'E2', '');
    expect(emptyCopy.parentId).toBeUndefined();
    expect(host.files.has(`${user}/knowledge/doc_${emptyCopy.id}.txt`)).toBe(false);
    expect(await documentDataService.readFile(emptyCopy.id)).toEqual({ type: 'text', content: '' });
    await expect(documentDataService.copyFile(d1.id, 'x', 'nope')).rejects.toThrow('Folder not found');
    await expect(documentDataService.copyFile('nope')).rejects.toThrow('File not found: nope');
  });

  it('copies a folder into itself once, as it stood, in one index write', async () => {
    const { f1 } = await tree();
    const writes = indexWrites();
    const copy = await documentDataService.copyFile(f1.id, null, f1.id);
    expect(indexWrites() - writes).toBe(1);
    const children = (await documentDataService.listFiles({ parentId: f1.id })).map((i) => i.title).sort();
    expect(children).toEqual(['F1 (copy)', 'F2', 'd1']);
    const inCopy = await documentDataService.listFiles({ parentId: copy.id });
    expect(inCopy.map((i) => i.title).sort()).toEqual(['F2', 'd1']);
    const f2copy = inCopy.find((i) => i.title === 'F2')!;
    const d2copy = (await documentDataService.listFiles({ parentId: f2copy.id }))[0];
    expect(d2copy.title).toBe('d2');
    expect(await documentDataService.readFile(d2copy.id)).toEqual({ type: 'text', content: 'two' });
    expect(file(`${f1.id}/${copy.id}/${f2copy.id}/doc_${d2copy.id}.txt`)).toBe('two');
    expect(index()).toHaveLength(5 + 4);
  });
});
