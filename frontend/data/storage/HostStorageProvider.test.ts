import fc from 'fast-check';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../../test-support/fakeHost';
import { HostStorageProvider } from './HostStorageProvider';

let host: FakeHost;
let provider: HostStorageProvider;
let consoleError: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  host = installFakeHost();
  provider = new HostStorageProvider();
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
});

async function deviceId() {
  return provider.getDeviceId();
}

describe('device identity', () => {
  it('creates one identifier for concurrent first callers and then answers from memory', async () => {
    const ids = await Promise.all([deviceId(), provider.getCurrentUserId(), provider.buildKey('chat', 't.json')]);
    expect(ids[0]).toMatch(/^[0-9a-z]{8}-[0-9a-z]{1,8}$/);
    expect(ids[1]).toBe(ids[0]);
    expect(ids[2]).toBe(`user_${ids[0]}/chat/t.json`);
    expect(host.callsOf('save_data')).toHaveLength(1);
    const record = host.readJson<{ deviceId: string; createdAt: number }>('device_id.json')!;
    expect(Object.keys(record)).toEqual(['deviceId', 'createdAt']);
    expect(record.deviceId).toBe(ids[0]);
    const calls = host.calls.length;
    await deviceId();
    expect(host.calls.length).toBe(calls);
  });

  it('takes up an existing record', async () => {
    host.write('device_id.json', JSON.stringify({ deviceId: 'abc-123', createdAt: 1 }));
    await expect(deviceId()).resolves.toBe('abc-123');
    expect(host.callsOf('save_data')).toHaveLength(0);
  });

  it.each([
    ['an empty object', '{}'],
    ['text that is not JSON', 'not json'],
    ['the empty text', ''],
    ['an empty deviceId', '{"deviceId":""}'],
    ['an array', '["abc"]'],
  ])('never overwrites a record holding %s', async (_name, bytes) => {
    host.write('device_id.json', bytes);
    await expect(deviceId()).rejects.toThrow(/device_id\.json/);
    await expect(provider.loadAll('chat', 'conversations.json')).resolves.toEqual([]);
    await expect(provider.save('chat', 'conversations.json', [])).rejects.toThrow(/device_id\.json/);
    expect(host.read('device_id.json')).toBe(bytes);
    expect([...host.files.keys()]).toEqual(['device_id.json']);
  });

  it('rejects without writing when the record cannot be read, and retries on the next call', async () => {
    host.fail('load_data', '读取文件失败: Permission denied (os error 13)');
    await expect(deviceId()).rejects.toThrow(/device_id\.json/);
    expect(host.callsOf('save_data')).toHaveLength(0);
    host.on('load_data', () => null);
    await expect(deviceId()).resolves.toMatch(/-/);
  });

  it('caches nothing when the creation cannot be written', async () => {
    host.fail('save_data', '写入文件失败: No space left on device (os error 28)');
    await expect(deviceId()).rejects.toBe('写入文件失败: No space left on device (os error 28)');
    const host2 = installFakeHost();
    const id = await deviceId();
    expect(host2.readJson<{ deviceId: string }>('device_id.json')!.deviceId).toBe(id);
  });
});

describe('tables', () => {
  const key = async () => provider.buildKey('chat', 'conversations.json');

  it('reads a missing or empty table as empty, and creates it on save', async () => {
    await expect(provider.loadAllStrict('chat', 'conversations.json')).resolves.toEqual([]);
    host.write(await key(), '');
    await expect(provider.loadAll('chat', 'conversations.json')).resolves.toEqual([]);
    await provider.save('chat', 'conversations.json', [{ id: 'a', when: new Date('2025-01-31T08:05:09.123Z') }]);
    expect(host.read(await key())).toBe('[{"id":"a","when":"2025-01-31T08:05:09.123Z"}]');
    expect(consoleError).not.toHaveBeenCalled();
  });

  it.each([
    ['a JSON object', '{"id":"a"}'],
    ['text that is not JSON', '[{"id":'],
  ])('shows a table holding %s as empty but refuses every change of it', async (_name, bytes) => {
    host.write(await key(), bytes);
    await expect(provider.loadAll('chat', 'conversations.json')).resolves.toEqual([]);
    expect(consoleError.mock.calls[0][0]).toMatch(/\[HostStorageProvider\] Failed to load data$/);
    await expect(provider.loadAllStrict('chat', 'conversations.json')).rejects.toThrow(/not a readable JSON array/);
    await expect(provider.save('chat', 'conversations.json', [])).rejects.toThrow(/left unchanged/);
    await expect(provider.update<{ id: string; x?: number }>('chat', 'conversations.json', 'a', { x: 1 })).rejects.toThrow();
    await expect(provider.delete('chat', 'conversations.json', 'a')).rejects.toThrow();
    expect(host.read(await key())).toBe(bytes);
    expect(host.callsOf('save_data').filter((c) => c.args.key === 'device_id.json')).toHaveLength(1);
    expect(host.callsOf('save_data')).toHaveLength(1);
  });

  it('treats a failed read like a damaged table', async () => {
    await key();
    host.fail('load_data', '读取文件失败: Is a directory (os error 21)');
    await expect(provider.loadAll('chat', 'conversations.json')).resolves.toEqual([]);
    await expect(provider.save('chat', 'conversations.json', [])).rejects.toThrow();
    expect(host.callsOf('save_data')).toHaveLength(1);
  });

  type Row = { id: string; n?: number; gone?: boolean; nested?: { x: number; y?: number } };

  it('merges an update shallowly in place, drops fields given without a value, and rejects an unknown id', async () => {
    await provider.save('chat', 'conversations.json', [
      { id: 'a', n: 1, nested: { x: 1, y: 2 } },
      { id: 'b', n: 2, gone: true },
    ]);
    await provider.update<Row>('chat', 'conversations.json', 'b', { n: 3, gone: undefined });
    await provider.update<Row>('chat', 'conversations.json', 'a', { nested: { x: 9 } });
    expect(host.readJson(await key())).toEqual([
      { id: 'a', n: 1, nested: { x: 9 } },
      { id: 'b', n: 3 },
    ]);
    const writes = host.callsOf('save_data').length;
    await expect(provider.update<Row>('chat', 'conversations.json', 'zz', { n: 1 })).rejects.toThrow('Record with id zz not found');
    expect(host.callsOf('save_data').length).toBe(writes);
  });

  it('rewrites the table unchanged when deleting an unknown id', async () => {
    await provider.save('chat', 'conversations.json', [{ id: 'a' }, { id: 'b' }]);
    await provider.delete('chat', 'conversations.json', 'zz');
    await provider.delete('chat', 'conversations.json', 'a');
    expect(host.readJson(await key())).toEqual([{ id: 'b' }]);
    expect(host.callsOf('save_data')).toHaveLength(4);
  });

  it('keeps every change when many changes of one table overlap', async () => {
    host.latency = 1;
    await provider.save('chat', 'conversations.json', [{ id: 'a', tags: [] }]);
    await Promise.all([
      ...Array.from({ length: 10 }, (_, i) =>
        provider.modifyTable<{ id: string; tags: number[] }>('chat', 'conversations.json', (rs) =>
          rs.map((r) => ({ ...r, tags: [...r.tags, i] })),
        ),
      ),
      provider.save('chat', 'conversations.json', [{ id: 'a', tags: [] }]),
      ...Array.from({ length: 5 }, (_, i) =>
        provider.modifyTable<{ id: string; tags: number[] }>('chat', 'conversations.json', (rs) =>
          rs.map((r) => ({ ...r, tags: [...r.tags, 100 + i] })),
        ),
      ),
    ]);
    expect(host.readJson<Array<{ tags: number[] }>>(await key())![0].tags).toEqual([100, 101, 102, 103, 104]);
  });
});

describe('raw values and folders', () => {
  it('tells a missing value from an unreadable one', async () => {
    await expect(provider.loadRaw('user_x/avatar.png')).resolves.toBeNull();
    await expect(provider.loadRawStrict('user_x/avatar.png')).resolves.toBeNull();
    await provider.saveRaw('user_x/avatar.png', 'data:image/png;base64,AAAA');
    await expect(provider.loadRaw('user_x/avatar.png')).resolves.toBe('data:image/png;base64,AAAA');
    host.fail('load_data', '读取文件失败: stream did not contain valid UTF-8');
    await expect(provider.loadRaw('user_x/avatar.png')).resolves.toBeNull();
    await expect(provider.loadRawStrict('user_x/avatar.png')).rejects.toBe('读取文件失败: stream did not contain valid UTF-8');
    expect(consoleError.mock.calls.map((c: unknown[]) => String(c[0]).replace(/^\[[^\]]+\] /, ''))).toEqual([
      '[ERROR] [HostStorageProvider] Failed to load raw data',
      '[ERROR] [HostStorageProvider] Failed to load raw data',
    ]);
  });

  it('deletes and lists through the host, with empty answers for missing places', async () => {
    await provider.deleteRaw('nothing/here');
    await provider.deleteDirectory('user_x/chat/messages/none');
    await expect(provider.listDirectory('/no/such/dir')).resolves.toEqual([]);
    await provider.saveRaw('user_x/skills/a/SKILL.md', '# a');
    await provider.saveRaw('user_x/skills/index.json', '[]');
    const entries = await provider.listDirectory(`${'/home/tester/.local/share/corvane'}/user_x/skills`);
    expect(entries).toEqual([
      { name: 'a', path: '/home/tester/.local/share/corvane/user_x/skills/a', isFile: false, isDir: true },
      { name: 'index.json', path: '/home/tester/.local/share/corvane/user_x/skills/index.json', isFile: true, isDir: false },
    ]);
    await provider.deleteDirectory('user_x/skills');
    expect(host.files.size).toBe(0);
    host.fail('delete_data', '删除文件失败: Is a directory (os error 21)');
    await expect(provider.deleteRaw('user_x')).rejects.toBe('删除文件失败: Is a directory (os error 21)');
  });
});

describe('the last text of changed files', () => {
  const table = async () => provider.buildKey('chat', 'conversations.json');
  const append = (id: string) => provider.modifyTable<{ id: string }>('chat', 'conversations.json', (r) => [...r, { id }]);
  const loads = () => host.callsOf('load_data').filter((c) => c.args.key !== 'device_id.json').length;

  it('answers the next change without reading the file, and any read sees what a change wrote', async () => {
    await append('a');
    await append('b');
    await append('c');
    expect(loads()).toBe(1);
    expect(host.read(await table())).toBe('[{"id":"a"},{"id":"b"},{"id":"c"}]');
    await expect(provider.loadAll('chat', 'conversations.json')).resolves.toEqual([{ id: 'a' }, { id: 'b' }, { id: 'c' }]);

    // A raw value changed in the queue, under a key the host completes with ".json".
    const raw = 'user_x/chat/messages/c1/messages.json';
    const change = (text: string) =>
      provider.withKeyLock(raw, async () => {
        const before = await provider.loadRawStrict(raw);
        await provider.saveRaw(raw, `${before ?? ''}${text}`);
      });
    await Promise.all([change('1'), change('2'), change('3')]);
    expect(host.read(raw)).toBe('123');
    await expect(provider.withKeyLock('user_x/chat/messages/c1/messages', () => provider.loadRawStrict(raw))).resolves.toBe('123');
    // A deleted folder is read again from the host.
    await provider.deleteDirectory('user_x/chat/messages/c1');
    await change('4');
    expect(host.read(raw)).toBe('4');
  });

  it.each([
    { label: 'left the file as it was', wroteFirst: false, after: ['a', 'c'] },
    { label: 'changed the file before failing', wroteFirst: true, after: ['a', 'b', 'c'] },
  ])('a write that failed and $label: the next change reads the file as it is', async ({ wroteFirst, after }) => {
    await append('a');
    let armed = true;
    host.fail('save_data', '写入文件失败: No space left on device (os error 28)', (args) => {
      if (!armed) return false;
      armed = false;
      if (wroteFirst) host.write(args.key, args.value);
      return true;
    });
    await expect(append('b')).rejects.toBe('写入文件失败: No space left on device (os error 28)');
    await append('c');
    expect(host.readJson<{ id: string }[]>(await table())!.map((r) => r.id)).toEqual(after);
  });

  it('a read outside a change refreshes what the next change starts from', async () => {
    await append('a');
    host.write(await table(), '[{"id":"outside"}]');
    await provider.loadAll('chat', 'conversations.json');
    await append('b');
    expect(host.readJson<{ id: string }[]>(await table())!.map((r) => r.id)).toEqual(['outside', 'b']);
  });
});

describe('adding a record to an array the page wrote', () => {
  const key = 'user_x/chat/messages/c1/messages.json';
  const inQueue = <T>(task: () => Promise<T>) => provider.withKeyLock(key, task);

  it('writes what reading, parsing and stringifying the longer array would', async () => {
    // The slow path's text, from the same file: a provider that knows nothing of it.
    const slowText = async (file: string, record: object) => {
      const fresh = new HostStorageProvider();
      host.write(key, file);
      await fresh.withKeyLock(key, async () => {
        const list = JSON.parse((await fresh.loadRawStrict(key))!) as unknown[];
        await fresh.saveArray(key, [...list, record]);
      });
      return host.read(key);
    };
    await fc.assert(
      fc.asyncProperty(fc.array(fc.jsonValue()), fc.dictionary(fc.string(), fc.jsonValue()), async (list, record) => {
        await inQueue(() => provider.saveArray(key, list));
        const file = host.read(key)!;
        const loads = host.callsOf('load_data').length;
        await expect(inQueue(() => provider.appendToArray(key, record))).resolves.toBe(true);
        expect(host.callsOf('load_data').length).toBe(loads);
        const fast = host.read(key);
        expect(fast).toBe(await slowText(file, record));
        expect(provider.writtenArrayLength(key)).toBe(list.length + 1);
      }),
      { numRuns: 60 },
    );
    // Dates, a lone surrogate, -0 and keys that read as indexes, as messages hold them.
    const record = { createdAt: new Date(0), text: 'a\ud800', n: -0, 2: 'x', b: undefined };
    await inQueue(() => provider.saveArray(key, [{ 10: 1, a: [1e21, 5e-7] }]));
    const file = host.read(key)!;
    await inQueue(() => provider.appendToArray(key, record));
    expect(host.read(key)).toBe(await slowText(file, record));
  });

  it.each([
    [
      'the text came from the host',
      async () => {
        host.write(key, '[ {"id":"seeded"} ]');
        return inQueue(async () => (await provider.loadRawStrict(key), provider.appendToArray(key, { id: 'b' })));
      },
    ],
    [
      'the last write was a raw value',
      async () => {
        await inQueue(() => provider.saveArray(key, [{ id: 'a' }]));
        return inQueue(async () => (await provider.saveRaw(key, '[ ]'), provider.appendToArray(key, { id: 'b' })));
      },
    ],
    [
      'it is not inside a queued change',
      async () => {
        await inQueue(() => provider.saveArray(key, [{ id: 'a' }]));
        return provider.appendToArray(key, { id: 'b' });
      },
    ],
  ])('writes nothing when %s', async (_label, attempt) => {
    await expect(attempt()).resolves.toBe(false);
    expect(host.read(key)).not.toContain('"b"');
  });

  it('after a failed write, starts again from the file', async () => {
    await inQueue(() => provider.saveArray(key, [{ id: 'a' }]));
    host.fail('save_data', '写入文件失败: denied', () => true);
    await expect(inQueue(() => provider.appendToArray(key, { id: 'b' }))).rejects.toBe('写入文件失败: denied');
    expect(provider.writtenArrayLength(key)).toBeNull();
    await expect(inQueue(() => provider.appendToArray(key, { id: 'c' }))).resolves.toBe(false);
  });
});

describe('secrets', () => {
  it('protects and reveals through the host, and passes clear and empty values through without a call', async () => {
    for (const secret of ['sk-abc123', '密钥-测试']) {
      const a = await provider.protectSecret(secret);
      const b = await provider.protectSecret(secret);
      expect(a).toMatch(/^dpapi:[A-Za-z0-9+/]+=*$/);
      expect(a).not.toBe(b);
      await expect(provider.revealSecret(a)).resolves.toBe(secret);
      await expect(provider.revealSecret(b)).resolves.toBe(secret);
    }
    const calls = host.calls.length;
    await expect(provider.protectSecret('')).resolves.toBe('');
    await expect(provider.revealSecret('sk-clear')).resolves.toBe('sk-clear');
    await expect(provider.revealSecret('')).resolves.toBe('');
    expect(host.calls.length).toBe(calls);
  });

  it('rejects with the host error and logs the operation but never the value', async () => {
    await expect(provider.revealSecret('dpapi:%%%not-base64')).rejects.toMatch(/失败/);
    host.fail('protect_secret', '保护数据失败: no key');
    await expect(provider.protectSecret('sk-very-secret')).rejects.toBe('保护数据失败: no key');
    const logged = JSON.stringify(consoleError.mock.calls);
    expect(consoleError).toHaveBeenCalledTimes(2);
    expect(logged).toMatch(/reveal/);
    expect(logged).toMatch(/protect/);
    expect(logged).not.toMatch(/sk-very-secret|%%%not-base64/);
  });
});
