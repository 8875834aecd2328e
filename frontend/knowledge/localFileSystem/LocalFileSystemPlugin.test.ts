import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeHost, type FakeHost } from '../../test-support/fakeHost';
import { LocalFileSystemPlugin } from './LocalFileSystemPlugin';
import type { DownloadTask } from '../downloads/downloadStore';
import { formatFileSize, generateDownloadId, type FileEntry } from './localFileSystemService';

const ctx = { userId: 'u', requestId: 'r', timestamp: 0 };

const entry = (name: string, kind: 'file' | 'dir' | 'other', size: number, modified: number | null): FileEntry => ({
  name,
  path: `/home/t/Desktop/${name}`,
  is_file: kind === 'file',
  is_dir: kind === 'dir',
  size,
  modified,
});

let host: FakeHost;
let started: DownloadTask[];
let plugin: LocalFileSystemPlugin;

beforeEach(() => {
  host = installFakeHost();
  started = [];
  plugin = new LocalFileSystemPlugin({
    trackDownload: (t, start) => {
      started.push(t);
      return start();
    },
  });
});

const run = (tool: string, args: unknown) => plugin.execute(tool, args, ctx);

describe('LocalFileSystemPlugin', () => {
  it('registers its nine tools in order, every parameter a string', () => {
    expect(plugin.name).toBe('local-file-system');
    const tools = plugin.getTools();
    expect(tools.map((t) => t.function.name)).toEqual([
      'list_desktop_files',
      'list_directory',
      'read_local_file',
      'write_local_file',
      'list_downloads_files',
      'create_local_directory',
      'delete_local_file',
      'download_file',
      'unzip_file',
    ]);
    expect([...plugin.tools.values()].every((t) => t.category === 'file_system')).toBe(true);
    const download = tools[7].function.parameters as any;
    expect(download.required).toEqual(['url', 'save_path']);
    expect(download.properties.save_path).toEqual({
      type: 'string',
      description: 'Full local path to save the file (including filename)',
    });
    expect((tools[0].function.parameters as any).required).toEqual([]);
    expect(tools[1].function.description.split('\n').at(-1)).toBe(
      '- path: Full path of directory (e.g., "C:\\Users\\username\\Documents")',
    );
  });

  it('lists folders as model entries with statistics', async () => {
    const modified = 1_700_000_000;
    host.on('get_desktop_path', () => '/home/t/Desktop');
    host.on('get_downloads_path', () => '/home/t/Downloads');
    host.on('list_directory', ({ path }) =>
      path === '/home/t/Desktop'
        ? [
            entry('sub', 'dir', 4096, modified),
            entry('empty.txt', 'file', 0, 0),
            entry('half.bin', 'file', 1536, null),
            entry('big.iso', 'file', 5 * 1024 ** 4, modified),
            entry('socket', 'other', 0, modified),
          ]
        : [],
    );
    const desktop = await run('list_desktop_files', {});
    expect(desktop.success).toBe(true);
    const result = desktop.result as any;
    expect(result.path).toBe('/home/t/Desktop');
    expect(result.stats).toEqual({ files: 3, directories: 1, total: 5 });
    expect(result.files).toEqual([
      { name: 'sub', type: 'directory', size: '-', modified: new Date(modified * 1000).toLocaleString() },
      { name: 'empty.txt', type: 'file', size: '0 B', modified: '-' },
      { name: 'half.bin', type: 'file', size: '1.5 KB', modified: '-' },
      { name: 'big.iso', type: 'file', size: '5120 GB', modified: new Date(modified * 1000).toLocaleString() },
      { name: 'socket', type: 'file', size: '-', modified: new Date(modified * 1000).toLocaleString() },
    ]);
    expect((await run('list_downloads_files', {})).result).toEqual({
      path: '/home/t/Downloads',
      files: [],
      stats: { files: 0, directories: 0, total: 0 },
    });
    const any = await run('list_directory', { path: '/home/t/Desktop' });
    expect(Object.keys(any.result as object)).toEqual(['path', 'files']);
  });

  it('reads, writes, creates and deletes through the host commands', async () => {
    const files = new Map<string, string>();
    host.on('write_local_file', ({ path, content }) => {
      files.set(path, content);
      return null;
    });
    host.on('read_local_file', ({ path }) => {
      if (!files.has(path)) throw `文件不存在: ${path}`;
      return files.get(path);
    });
    host.on('create_local_directory', () => null);
    host.on('delete_local_file', () => null);

    expect(await run('write_local_file', { path: 'C:\\notes\\a😀.txt', content: 'x😀' })).toEqual({
      success: true,
      result: { path: 'C:\\notes\\a😀.txt', name: 'a😀.txt', size: 3 },
    });
    expect(await run('read_local_file', { path: 'C:\\notes\\a😀.txt' })).toEqual({
      success: true,
      result: { path: 'C:\\notes\\a😀.txt', content: 'x😀' },
    });
    expect(host.callsOf('write_local_file')[0].args).toEqual({ path: 'C:\\notes\\a😀.txt', content: 'x😀' });
    expect((await run('create_local_directory', { path: '/tmp/a/b' })).result).toEqual({ path: '/tmp/a/b', name: 'b' });
    expect((await run('delete_local_file', { path: '/tmp/a/' })).result).toEqual({
      path: '/tmp/a/',
      name: '/tmp/a/',
      deleted: true,
    });
    expect(await run('read_local_file', { path: '/gone' })).toEqual({
      success: false,
      result: null,
      error: '文件不存在: /gone',
    });
  });

  it('fails with the failure’s own text, the fixed text only when there is none', async () => {
    host.fail('list_directory', '目录不存在: /x');
    expect((await run('list_directory', { path: '/x' })).error).toBe('目录不存在: /x');
    host.fail('get_desktop_path', new Error('host gone'));
    expect((await run('list_desktop_files', {})).error).toBe('host gone');
    host.fail('get_downloads_path', { code: 1 });
    expect((await run('list_downloads_files', {})).error).toBe('Failed to get download directory');
    for (const [tool, fixed] of [
      ['read_local_file', 'Failed to read file'],
      ['write_local_file', 'Failed to write file'],
      ['create_local_directory', 'Failed to create directory'],
      ['delete_local_file', 'Failed to delete file'],
      ['unzip_file', 'Failed to unzip file'],
    ]) {
      host.fail(tool, null);
      expect(await run(tool, { path: '/p', content: '', zip_path: '/a.zip', target_path: '/t' })).toEqual({
        success: false,
        result: null,
        error: fixed,
      });
    }
  });

  it('download_file adds a running task and waits for the whole download', async () => {
    let finish: (v: string) => void = () => {};
    host.on('download_file_with_progress', () => new Promise<string>((resolve) => (finish = resolve)));
    const pending = run('download_file', { url: 'http://x/a.zip', save_path: '/home/t/Downloads/a.zip' });
    await Promise.resolve();
    await new Promise((r) => setTimeout(r, 0));
    expect(started).toHaveLength(1);
    const task = started[0];
    expect(task).toMatchObject({
      url: 'http://x/a.zip',
      fileName: 'a.zip',
      savePath: '/home/t/Downloads/a.zip',
      total: 0,
      downloaded: 0,
      percentage: 0,
      status: 'downloading',
    });
    expect(task.id).toMatch(/^dl_\d+_[0-9a-z]{1,7}$/);
    expect(host.callsOf('download_file_with_progress')[0].args).toEqual({
      id: task.id,
      url: 'http://x/a.zip',
      savePath: '/home/t/Downloads/a.zip',
    });
    finish('a.zip (10 字节)');
    expect((await pending).result).toEqual({
      url: 'http://x/a.zip',
      save_path: '/home/t/Downloads/a.zip',
      info: 'a.zip (10 字节)',
    });

    host.fail('download_file_with_progress', 'HTTP 404 Not Found');
    expect((await run('download_file', { url: 'http://x/b', save_path: '/d/b' })).error).toBe('HTTP 404 Not Found');
    const missing = await run('download_file', { url: 'http://x/c' });
    expect(missing.success).toBe(false);
    expect(missing.error).toMatch(/split/); // split before anything else: no task, no call
    expect(started).toHaveLength(2);
  });

  it('unzip_file reports the count and the first 20 names', async () => {
    const names = Array.from({ length: 25 }, (_, i) => `f${i}.txt`);
    host.on('unzip_file', () => names);
    const r = await run('unzip_file', { zip_path: '/a.zip', target_path: '/out' });
    expect(r.result).toEqual({ zip_path: '/a.zip', target_path: '/out', extracted_count: 25, files: names.slice(0, 20) });
    expect(host.callsOf('unzip_file')[0].args).toEqual({ zipPath: '/a.zip', targetPath: '/out' });
  });
});

describe('formatFileSize and generateDownloadId', () => {
  it('formats byte sizes in powers of 1024', () => {
    const cases: Array<[number, string]> = [
      [0, '0 B'],
      [1, '1 B'],
      [1023, '1023 B'],
      [1536, '1.5 KB'],
      [1048575, '1024 KB'],
      [1024 ** 2, '1 MB'],
      [1234567, '1.18 MB'],
      [5 * 1024 ** 4, '5120 GB'],
    ];
    for (const [bytes, text] of cases) expect(formatFileSize(bytes)).toBe(text);
  });

  it('makes download ids of the stored form', () => {
    expect(generateDownloadId()).toMatch(/^dl_\d{13}_[0-9a-z]{1,7}$/);
  });
});
