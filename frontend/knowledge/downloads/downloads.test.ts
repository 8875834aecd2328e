import { beforeEach, describe, expect, it } from 'vitest';
import { formatBytes } from '../../data/utils/formatBytes';
import { useDownloadStore, type DownloadTask } from './downloadStore';
import { runTrackedDownload } from './trackDownload';

const initial = useDownloadStore.getState();
const store = () => useDownloadStore.getState();

function task(id: string, fields: Partial<DownloadTask> = {}): DownloadTask {
  return {
    id,
    url: `http://127.0.0.1/${id}`,
    fileName: `${id}.bin`,
    savePath: `/tmp/${id}.bin`,
    total: 0,
    downloaded: 0,
    percentage: 0,
    status: 'downloading',
    startTime: 1,
    ...fields,
  };
}

beforeEach(() => useDownloadStore.setState(initial, true));

describe('useDownloadStore', () => {
  it('changes only tasks it holds, always through a new map', () => {
    store().addTask(task('a'));
    for (const act of [
      () => store().updateProgress('zz', { downloaded: 5 }),
      () => store().completeTask('zz'),
      () => store().errorTask('zz', 'x'),
      () => store().removeTask('zz'),
    ]) {
      const before = store().tasks;
      act();
      expect(store().tasks).not.toBe(before);
      expect([...store().tasks.keys()]).toEqual(['a']);
      expect(store().tasks.get('a')).toBe(before.get('a'));
    }
  });

  it('follows a task through progress, completion and failure', () => {
    store().addTask(task('a'));
    store().updateProgress('a', { fileName: 'real.zip', total: 200, downloaded: 50, percentage: 25 });
    expect(store().tasks.get('a')).toMatchObject({
      fileName: 'real.zip',
      total: 200,
      downloaded: 50,
      percentage: 25,
      status: 'downloading',
    });
    store().completeTask('a');
    expect(store().tasks.get('a')).toMatchObject({ status: 'completed', percentage: 100, total: 200, downloaded: 50 });
    store().errorTask('a', 'boom');
    expect(store().tasks.get('a')).toMatchObject({ status: 'error', error: 'boom' });
    // A later progress event (two downloads sharing an id) makes it run again.
    store().updateProgress('a', { downloaded: 60 });
    expect(store().tasks.get('a')!.status).toBe('downloading');
  });

  it('replaces a task in place, clears only completed ones and lists in insertion order', () => {
    store().addTask(task('a'));
    store().addTask(task('b'));
    store().addTask(task('c'));
    store().addTask(task('a', { url: 'http://other/' }));
    expect([...store().tasks.keys()]).toEqual(['a', 'b', 'c']);
    expect(store().tasks.get('a')!.url).toBe('http://other/');
    store().completeTask('a');
    store().errorTask('b', 'e');
    expect(
      store()
        .getActiveTasks()
        .map((t) => t.id),
    ).toEqual(['c']);
    store().clearCompleted();
    expect(
      store()
        .getAllTasks()
        .map((t) => t.id),
    ).toEqual(['b', 'c']);
  });
});

describe('runTrackedDownload', () => {
  it('adds the task and answers the host answer', async () => {
    await expect(runTrackedDownload(task('a'), async () => 'a.bin (3 字节)')).resolves.toBe('a.bin (3 字节)');
    expect(store().tasks.get('a')!.status).toBe('downloading'); // the events move it on, not the answer
  });

  it('ends a task the host failed without an event as failed, and keeps the event text otherwise', async () => {
    await expect(runTrackedDownload(task('a'), () => Promise.reject('创建目录失败: Not a directory (os error 20)'))).rejects.toBe(
      '创建目录失败: Not a directory (os error 20)',
    );
    expect(store().tasks.get('a')).toMatchObject({ status: 'error', error: '创建目录失败: Not a directory (os error 20)' });

    const failing = runTrackedDownload(task('b'), async () => {
      store().errorTask('b', 'Connection refused'); // the event arrives before the rejection
      throw '下载失败: Connection refused';
    });
    await expect(failing).rejects.toBe('下载失败: Connection refused');
    expect(store().tasks.get('b')!.error).toBe('Connection refused');

    await expect(runTrackedDownload(task('c'), () => Promise.reject(new Error('')))).rejects.toThrow();
    expect(store().tasks.get('c')!.error).toBe('下载失败');
  });
});

describe('formatBytes', () => {
  it.each([
    [0, '0 B'],
    [1, '1 B'],
    [1023, '1023 B'],
    [1536, '1.5 KB'],
    [1048575, '1024 KB'],
    [1048576, '1 MB'],
    [2621440, '2.5 MB'],
    [1234567, '1.18 MB'],
    [5 * 1024 ** 4, '5120 GB'],
  ])('%d bytes read %s', (bytes, text) => expect(formatBytes(bytes)).toBe(text));
});
