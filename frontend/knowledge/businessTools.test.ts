import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../test-support/fakeHost';
import { storageProvider } from '../data/storage/HostStorageProvider';
import { BusinessToolsPlugin, type BusinessDependencies } from './BusinessToolsPlugin';
import { businessDependencies } from './businessDependencies';
import { documentEventManager } from './DocumentEventManager';
import type { ToolExecutionContext } from '../agent/tools/types';
import type { KnowledgeItem } from './types';

let host: FakeHost;
let user: string;
let plugin: BusinessToolsPlugin;
const ctx: ToolExecutionContext = { userId: 'u', requestId: 'r', timestamp: 0 };

beforeEach(async () => {
  host = installFakeHost();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  user = `user_${await storageProvider.getDeviceId()}`;
  plugin = new BusinessToolsPlugin();
  plugin.setDependencies(businessDependencies);
});

const call = (name: string, args: Record<string, unknown> = {}) => plugin.execute(name, args, ctx);
const index = () => host.readJson<KnowledgeItem[]>(`${user}/knowledge/index.json`) ?? [];
const ok = async (name: string, args: Record<string, unknown> = {}) => {
  const r = await call(name, args);
  expect(r, `${name} ${JSON.stringify(r)}`).toMatchObject({ success: true });
  return r.result as any;
};

describe('business tools plugin', () => {
  it('registers the ten tools in order, in the business category, with their schemas', () => {
    expect([...plugin.tools.keys()]).toEqual([
      'list_files',
      'read_file',
      'write_file',
      'create_document',
      'delete_resource',
      'rename_resource',
      'copy_document',
      'create_folder',
      'get_or_create_folder',
      'move_resource',
    ]);
    expect(plugin.name).toBe('business-tools');
    expect(new Set([...plugin.tools.values()].map((t) => t.category))).toEqual(new Set(['business']));
    const params = (n: string) => plugin.tools.get(n)!.definition.function.parameters as any;
    expect(params('list_files')).toEqual({
      type: 'object',
      properties: { folder_id: { type: 'string', description: 'Folder ID, if not provided lists root directory' } },
      required: [],
    });
    expect(params('rename_resource').required).toEqual(['id', 'type', 'newName']);
    expect(params('move_resource').properties.type).toEqual({ type: 'string', enum: ['document', 'folder'], description: 'Resource type' });
    expect(plugin.tools.get('delete_resource')!.definition.function.description.split('\n')).toEqual([
      'Delete resources (documents or folders) from knowledge base.',
      '',
      'Note: This is for deleting knowledge base resources, not local files!',
      '',
      'Use examples:',
      '- Delete knowledge base document → { "id": "doc-abc123", "type": "document" }',
      '- Delete folder → { "id": "folder-ghi789", "type": "folder" }',
    ]);
  });

  it('answers "Dependency not injected" before dependencies are set and changes nothing', async () => {
    const bare = new BusinessToolsPlugin();
    for (const name of bare.tools.keys()) {
      expect(await bare.execute(name, { title: 't', content: 'c' }, ctx)).toEqual({
        success: false,
        result: null,
        error: 'Dependency not injected',
      });
    }
    expect(host.calls.filter((c) => c.cmd !== 'load_data')).toEqual([]);
  });

  it('runs every tool against the knowledge base and answers its result', async () => {
    let notified = 0;
    const off = documentEventManager.subscribe(() => notified++);
    const folder = await ok('create_folder', { title: 'Specs' });
    expect(folder).toMatchObject({ title: 'Specs', fileType: 'folder' });
    expect((await ok('get_or_create_folder', { title: 'Specs' })).id).toBe(folder.id);
    const sub = await ok('get_or_create_folder', { title: 'Inner', parentId: folder.id });
    const { document } = await ok('create_document', { title: 'plan.txt', content: '第一版', file_type: 'docx', parent_id: folder.id });
    expect(document).toMatchObject({ title: 'plan', fileType: 'docx', parentId: folder.id, content: '第一版' });
    const txt = (await ok('create_document', { title: 'notes', content: 'n', file_type: 'markdown' })).document;
    expect(txt.fileType).toBe('txt');

    expect(await ok('write_file', { file_id: document.id, content: '第二版' })).toEqual({ message: 'File written successfully' });
    expect(await ok('read_file', { file_id: document.id })).toEqual({ type: 'text', content: '第二版' });
    expect(host.files.get(`${user}/knowledge/${folder.id}/doc_${document.id}.docx`)).toBe('第二版');

    expect((await ok('list_files')).length).toBe(4);
    expect((await ok('list_files', { folder_id: folder.id })).map((i: any) => i.id)).toEqual([document.id, sub.id]);
    expect(await ok('list_files', { folder_id: sub.id })).toEqual([]);

    expect(await ok('rename_resource', { id: document.id, type: 'document', newName: 'final.txt' })).toEqual({
      id: document.id,
      type: 'document',
      newName: 'final.txt',
    });
    expect(index().find((i) => i.id === document.id)!.title).toBe('final');

    const copy = await ok('copy_document', { resourceId: document.id });
    expect(copy).toMatchObject({ title: 'final (copy)', parentId: folder.id });
    const moved = await ok('move_resource', { id: document.id, type: 'document' });
    expect(moved).toMatchObject({ id: document.id, content: '第二版' });
    expect(moved.parentId).toBeUndefined();
    expect(await ok('move_resource', { id: sub.id, type: 'folder' })).toMatchObject({ id: sub.id });

    expect(await ok('delete_resource', { id: folder.id, type: 'folder' })).toEqual({ id: folder.id, type: 'folder', deleted: true });
    expect(
      index()
        .map((i) => i.title)
        .sort(),
    ).toEqual(['Inner', 'final', 'notes']);
    off();
    // write_file, copy_document and finding an existing folder announce nothing; every other change does.
    expect(notified).toBe(8);
  });

  it('hands the services’ and the host’s failure texts to the model', async () => {
    const folder = await ok('create_folder', { title: 'A' });
    const cases: Array<[string, Record<string, unknown>, string]> = [
      ['read_file', { file_id: 'x1' }, 'File not found: x1'],
      ['write_file', { file_id: 'x1', content: 'c' }, 'File not found: x1'],
      ['write_file', { file_id: folder.id, content: 'c' }, 'Cannot write content to a folder'],
      ['copy_document', { resourceId: 'x1' }, 'File not found: x1'],
      ['delete_resource', { id: 'x1', type: 'document' }, 'Document not found'],
      ['delete_resource', { id: 'x1', type: 'folder' }, 'Folder not found'],
      ['rename_resource', { id: 'x1', type: 'folder', newName: 'n' }, 'Folder not found'],
      ['move_resource', { id: folder.id, type: 'folder', targetParentId: folder.id }, 'Cannot move folder into itself'],
      ['move_resource', { id: folder.id, type: 'document' }, 'Cannot move folder with moveDocument, use moveFolder instead'],
      ['create_document', { title: 't', content: 'c', parent_id: 'x1' }, 'Folder not found'],
      ['create_folder', { title: 't', parentId: 'x1' }, 'Folder not found'],
    ];
    for (const [name, args, error] of cases) {
      expect(await call(name, args), name).toEqual({ success: false, result: null, error });
    }
    host.fail('create_folder', '创建文件夹失败: Permission denied (os error 13)');
    expect(await call('create_folder', { title: 'B' })).toEqual({
      success: false,
      result: null,
      error: '创建文件夹失败: Permission denied (os error 13)',
    });
  });

  it('uses each tool’s fallback text when the failure carries no text', async () => {
    const silent = () => Promise.reject({});
    const deps = {
      fileService: { listFiles: silent, readFile: silent, writeFile: silent, copyFile: silent },
      knowledgeService: {
        createDocument: silent,
        createFolder: silent,
        getOrCreateFolder: silent,
        deleteResource: silent,
        renameResource: silent,
        moveResource: silent,
      },
    } as unknown as BusinessDependencies;
    plugin.setDependencies(deps);
    const fallbacks: Record<string, string> = {
      list_files: 'Failed to list files',
      read_file: 'Failed to read file',
      write_file: 'Failed to write file',
      create_document: 'Failed to create document',
      delete_resource: 'Failed to delete resource',
      rename_resource: 'Failed to rename',
      copy_document: 'Failed to copy',
      create_folder: 'Failed to create folder',
      get_or_create_folder: 'Failed to get or create folder',
      move_resource: 'Failed to move resource',
    };
    for (const [name, error] of Object.entries(fallbacks)) {
      expect((await call(name)).error).toBe(error);
    }
  });
});
