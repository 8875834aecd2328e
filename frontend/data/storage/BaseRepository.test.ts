import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../../test-support/fakeHost';
import { BaseRepository } from './BaseRepository';
import { KeyBuilder } from './KeyBuilder';
import { storageProvider } from './HostStorageProvider';
import { generateId, generateRandomId, generateTimestampId, sanitizeFileName, stripDocumentExtension } from '../utils/ids';

interface Item {
  id: string;
  name?: string;
  extra?: number;
  secret?: string;
}

class ItemRepository extends BaseRepository<Item> {
  encoded: Item[][] = [];
  protected getStoragePath() {
    return 'items';
  }
  protected getTableName() {
    return 'items.json';
  }
  protected async encodeRecords(records: Item[]) {
    this.encoded.push(records);
    return records.map((r) => (r.secret && !r.secret.startsWith('enc:') ? { ...r, secret: `enc:${r.secret}` } : r));
  }
  protected async decodeRecords(records: Item[]) {
    return records.map((r) => (r.secret ? { ...r, secret: r.secret.replace(/^enc:/, '') } : r));
  }
}

let host: FakeHost;
let repo: ItemRepository;
let key: string;

beforeEach(async () => {
  host = installFakeHost();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  repo = new ItemRepository();
  key = `user_${await storageProvider.getDeviceId()}/items/items.json`;
});

const stored = () => host.readJson<Item[]>(key);

describe('BaseRepository', () => {
  it('inserts new records first and replaces an existing one whole in its place', async () => {
    for (const id of ['c', 'b', 'a']) await repo.save({ id, name: id, extra: 1 });
    await repo.save({ id: 'new' });
    expect(stored()!.map((r) => r.id)).toEqual(['new', 'a', 'b', 'c']);
    await repo.save({ id: 'b', name: 'B' });
    expect(stored()![2]).toEqual({ id: 'b', name: 'B' });
  });

  it('answers findByIds in table order and skips unknown ids', async () => {
    await repo.saveAll([{ id: 'x' }, { id: 'y' }, { id: 'z' }]);
    expect((await repo.findByIds(['z', 'nope', 'x'])).map((r) => r.id)).toEqual(['x', 'z']);
    await expect(repo.findById('nope')).resolves.toBeNull();
  });

  it('encodes before every write and decodes only what it hands out', async () => {
    await repo.save({ id: 'a', secret: 's1' });
    await repo.update('a', { name: 'n' });
    expect(stored()).toEqual([{ id: 'a', secret: 'enc:s1', name: 'n' }]);
    expect(repo.encoded[1]).toEqual([{ id: 'a', secret: 'enc:s1', name: 'n' }]);
    await expect(repo.findAll()).resolves.toEqual([{ id: 'a', secret: 's1', name: 'n' }]);
  });

  it('rewrites the table unchanged for deleteAll of nothing, and removes the given ids', async () => {
    await repo.saveAll([{ id: 'x' }, { id: 'y' }, { id: 'z' }]);
    const writes = host.callsOf('save_data').length;
    await repo.deleteAll([]);
    expect(host.callsOf('save_data').length).toBe(writes + 1);
    await repo.deleteAll(['x', 'z']);
    expect(stored()).toEqual([{ id: 'y' }]);
  });

  it('refuses every change of a damaged table, even a whole replacement', async () => {
    host.write(key, '{"not":"an array"}');
    await expect(repo.findAll()).resolves.toEqual([]);
    for (const change of [
      () => repo.save({ id: 'a' }),
      () => repo.saveAll([]),
      () => repo.update('a', {}),
      () => repo.delete('a'),
      () => repo.deleteAll(['a']),
    ]) {
      await expect(change()).rejects.toThrow(/left unchanged/);
    }
    expect(host.read(key)).toBe('{"not":"an array"}');
  });

  it('builds keys inside its area', async () => {
    const id = await repo.getUserId();
    await expect(repo.buildKey()).resolves.toBe(`user_${id}/items`);
    await expect(repo.buildKey('selected_model_id')).resolves.toBe(`user_${id}/items/selected_model_id`);
    await expect(new KeyBuilder().buildKey('chat/messages', 'c1')).resolves.toBe(`user_${id}/chat/messages/c1`);
  });
});

describe('identifier and name helpers', () => {
  it('makes identifiers of the documented shapes', () => {
    expect(generateId('conv')).toMatch(/^conv_\d{13}_[0-9a-z]{7}$/);
    expect(generateTimestampId()).toMatch(/^\d{13}_[0-9a-z]{7}$/);
    expect(generateRandomId()).toMatch(/^[0-9a-z]{8}_[0-9a-z]{9}_[0-9a-z]{5}$/);
    expect(new Set(Array.from({ length: 100 }, () => generateId('msg'))).size).toBe(100);
  });

  it.each([
    ['Notes.MD', 'Notes'],
    ['a.txt.txt', 'a.txt'],
    ['plan.docx ', 'plan.docx'],
    [' report.markdown', 'report'],
    ['.md', ''],
    ['draft.pdf', 'draft.pdf'],
  ])('stripDocumentExtension(%j) = %j', (title, expected) => {
    expect(stripDocumentExtension(title)).toBe(expected);
  });

  it.each([
    ['我的 文档!', '我的_文档_'],
    ['a😀b', 'a__b'],
    ['龦，x', '__x'],
    ['Abc-123', 'Abc_123'],
  ])('sanitizeFileName(%j) = %j', (text, expected) => {
    expect(sanitizeFileName(text)).toBe(expected);
  });
});
