// The repository of one per-device JSON-array table: newest first, shallow-merge updates,
// and two hooks that turn stored records into what callers see and back.
import { KeyBuilder } from './KeyBuilder';
import { NO_WRITE, storageProvider } from './HostStorageProvider';

export abstract class BaseRepository<T extends { id: string }> {
  protected readonly keyBuilder = new KeyBuilder();

  protected abstract getStoragePath(): string;
  protected abstract getTableName(): string;

  /** Stored form → caller form, applied to what `findAll` hands out. */
  protected async decodeRecords(records: T[]): Promise<T[]> {
    return records;
  }

  /** Caller form → stored form, applied to the whole array before every write. */
  protected async encodeRecords(records: T[]): Promise<T[]> {
    return records;
  }

  getUserId(): Promise<string> {
    return this.keyBuilder.getUserId();
  }

  buildKey(sub = ''): Promise<string> {
    return this.keyBuilder.buildKey(this.getStoragePath(), sub);
  }

  async findAll(): Promise<T[]> {
    const records = await storageProvider.loadAll<T>(this.getStoragePath(), this.getTableName());
    return this.decodeRecords(records);
  }

  async findById(id: string): Promise<T | null> {
    return (await this.findAll()).find((r) => r.id === id) ?? null;
  }

  async findByIds(ids: string[]): Promise<T[]> {
    const wanted = new Set(ids);
    return (await this.findAll()).filter((r) => wanted.has(r.id));
  }

  async save(record: T): Promise<void> {
    await this.modify((records) => {
      const index = records.findIndex((r) => r.id === record.id);
      if (index < 0) return [record, ...records];
      const next = records.slice();
      next[index] = record;
      return next;
    });
  }

  async update(id: string, changes: Partial<T>): Promise<void> {
    await storageProvider.update<T>(this.getStoragePath(), this.getTableName(), id, changes, (r) => this.encodeRecords(r));
  }

  async delete(id: string): Promise<void> {
    await storageProvider.delete<T>(this.getStoragePath(), this.getTableName(), id, (r) => this.encodeRecords(r));
  }

  async saveAll(records: T[]): Promise<void> {
    const encoded = await this.encodeRecords(records);
    await storageProvider.save(this.getStoragePath(), this.getTableName(), encoded);
  }

  async deleteAll(ids: string[]): Promise<void> {
    const dropped = new Set(ids);
    await this.modify((records) => records.filter((r) => !dropped.has(r.id)));
  }

  /**
   * One queued change of the stored records (never decoded); the result is encoded and
   * written whole. Answering NO_WRITE leaves the file alone.
   */
  protected async modify(change: (records: T[]) => T[] | typeof NO_WRITE | Promise<T[] | typeof NO_WRITE>): Promise<void> {
    await storageProvider.modifyTable<T>(this.getStoragePath(), this.getTableName(), async (records) => {
      const next = await change(records);
      return next === NO_WRITE ? NO_WRITE : this.encodeRecords(next);
    });
  }
}
