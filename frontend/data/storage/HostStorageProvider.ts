// The front-end's one gateway to what the program keeps on disk: device identity, tables,
// raw values, folders and secrets, all through the host's commands.
import { invoke } from '../../bridge';
import { getInternals } from '../../bridge/internals';
import { createLogger } from '../logging/logger';
import { DEVICE_ID_KEY, generateDeviceId, type DeviceIdRecord } from './deviceId';
import { KeyQueue } from './keyQueue';

const log = createLogger('HostStorageProvider');
const SECRET_PREFIX = 'dpapi:';

export interface StoredRecord {
  id: string;
  [field: string]: unknown;
}

export type RecordsEncoder<T> = (records: T[]) => Promise<T[]> | T[];

export interface DirectoryEntry {
  name: string;
  path: string;
  isFile: boolean;
  isDir: boolean;
}

interface HostDirectoryEntry {
  name: string;
  path: string;
  is_file: boolean;
  is_dir: boolean;
}

/** Signals, from inside `modifyTable`, that the change writes nothing. */
export const NO_WRITE: unique symbol = Symbol('no-write');
export type TableChange<T> = (records: T[]) => Promise<T[] | typeof NO_WRITE> | T[] | typeof NO_WRITE;

export class DamagedTableError extends Error {
  constructor(key: string, cause?: unknown) {
    super(`Stored table "${key}" is not a readable JSON array and was left unchanged`, { cause });
    this.name = 'DamagedTableError';
  }
}

/** Parses a stored list: no text or the empty text is an empty list, anything but an array is damage. */
export function parseStoredArray<T>(text: string | null | undefined, key: string): T[] {
  if (text === null || text === undefined || text === '') return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (err) {
    throw new DamagedTableError(key, err);
  }
  if (!Array.isArray(parsed)) throw new DamagedTableError(key);
  return parsed as T[];
}

/** The file a key names: the host appends ".json" to a key without a '.'. */
function fileOf(key: string): string {
  return key.includes('.') ? key : `${key}.json`;
}

export class HostStorageProvider {
  private deviceIdCache: string | null = null;
  private pendingDeviceId: Promise<string> | null = null;
  private readonly queue = new KeyQueue();
  /**
   * The last text of each file a queued change has read or written (null: no file). Every change
   * of such a file goes through the per-key queue, so a read inside the next change is answered
   * from here instead of carrying the whole file across the bridge again. Reads outside a change
   * still go to the host (and refresh the entry); a failed read or write forgets it.
   */
  private readonly known = new Map<string, string | null>();
  /**
   * Files whose known text is JSON.stringify of an array, written by this page (saveArray). Such a text
   * parses back to values that stringify to the same text, so a record can be added to it as text.
   * The value is the array's length.
   */
  private readonly writtenArrays = new Map<string, number>();
  /** Files whose queued change is running now. */
  private readonly changing = new Set<string>();
  /** The host the cached texts came from (a page has one; tests swap it). */
  private knownHost: unknown = undefined;

  // ---- device identity ----

  getDeviceId(): Promise<string> {
    if (this.deviceIdCache !== null) return Promise.resolve(this.deviceIdCache);
    if (this.pendingDeviceId) return this.pendingDeviceId;
    const pending = this.loadOrCreateDeviceId().then(
      (id) => {
        this.deviceIdCache = id;
        this.pendingDeviceId = null;
        return id;
      },
      (err) => {
        this.pendingDeviceId = null;
        throw err;
      },
    );
    this.pendingDeviceId = pending;
    return pending;
  }

  getCurrentUserId(): Promise<string> {
    return this.getDeviceId();
  }

  private async loadOrCreateDeviceId(): Promise<string> {
    let text: string | null;
    try {
      text = await this.loadRawStrict(DEVICE_ID_KEY);
    } catch (err) {
      throw new Error(`Device record ${DEVICE_ID_KEY} is unreadable`, { cause: err });
    }
    if (text === null) {
      const deviceId = generateDeviceId();
      const record: DeviceIdRecord = { deviceId, createdAt: Date.now() };
      await this.saveRaw(DEVICE_ID_KEY, JSON.stringify(record));
      log.info('Created new device ID:', deviceId);
      return deviceId;
    }
    let parsed: unknown;
    try {
      parsed = JSON.parse(text);
    } catch {
      parsed = undefined;
    }
    const deviceId =
      parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Partial<DeviceIdRecord>).deviceId : undefined;
    if (typeof deviceId !== 'string' || deviceId === '') {
      const err = new Error(`Device record ${DEVICE_ID_KEY} is damaged; it was left unchanged`);
      log.error('Device record is damaged:', err);
      throw err;
    }
    return deviceId;
  }

  // ---- keys ----

  async buildKey(path: string, table: string): Promise<string> {
    const deviceId = await this.getDeviceId();
    return `user_${deviceId}/${path}/${table}`;
  }

  /** Runs `task` after every earlier queued change of `key` has settled. */
  withKeyLock<T>(key: string, task: () => Promise<T>): Promise<T> {
    const file = fileOf(key);
    return this.queue.run(key, async () => {
      this.changing.add(file);
      try {
        return await task();
      } finally {
        this.changing.delete(file);
      }
    });
  }

  // ---- load_data, save_data and delete_data, through the cache of changed files ----

  private sameHost(): void {
    const host = getInternals();
    if (host !== this.knownHost) {
      this.known.clear();
      this.writtenArrays.clear();
      this.knownHost = host;
    }
  }

  private async hostLoad(key: string): Promise<string | null> {
    this.sameHost();
    const file = fileOf(key);
    if (this.changing.has(file) && this.known.has(file)) return this.known.get(file)!;
    let text: string | null;
    try {
      text = (await invoke<string | null>('load_data', { key })) ?? null;
    } catch (err) {
      this.forget(file);
      throw err;
    }
    if (this.changing.has(file) || this.known.has(file)) this.remember(file, text);
    return text;
  }

  private async hostSave(key: string, value: string): Promise<void> {
    this.sameHost();
    const file = fileOf(key);
    try {
      await invoke<null>('save_data', { key, value });
    } catch (err) {
      // Whether the file changed is not known here: the next read asks the host.
      this.forget(file);
      throw err;
    }
    if (this.changing.has(file) || this.known.has(file)) this.remember(file, value);
  }

  private async hostDelete(key: string): Promise<void> {
    this.sameHost();
    const file = fileOf(key);
    try {
      await invoke<null>('delete_data', { key });
    } catch (err) {
      this.forget(file);
      throw err;
    }
    if (this.known.has(file)) this.remember(file, null);
  }

  // The mark belongs to the text: a read that finds the same text again keeps it.
  private remember(file: string, text: string | null): void {
    if (this.known.get(file) !== text) this.writtenArrays.delete(file);
    this.known.set(file, text);
  }

  private forget(file: string): void {
    this.known.delete(file);
    this.writtenArrays.delete(file);
  }

  /** Forgets every file at or below `path`: for host commands that change files behind the provider's back. */
  forgetBelow(path: string): void {
    const prefix = `${path.replace(/\/+$/, '')}/`;
    for (const file of [...this.known.keys()]) {
      if (file.startsWith(prefix) || file === fileOf(path)) this.forget(file);
    }
  }

  // ---- tables ----

  private async readTable<T>(key: string): Promise<T[]> {
    let text: string | null;
    try {
      text = await this.hostLoad(key);
    } catch (err) {
      throw new DamagedTableError(key, err);
    }
    return parseStoredArray<T>(text, key);
  }

  private async writeTable<T>(key: string, records: T[]): Promise<void> {
    try {
      await this.hostSave(key, JSON.stringify(records));
    } catch (err) {
      log.error('Failed to save data', err);
      throw err;
    }
  }

  async loadAll<T = StoredRecord>(path: string, table: string): Promise<T[]> {
    try {
      return await this.readTable<T>(await this.buildKey(path, table));
    } catch (err) {
      log.error('Failed to load data', err);
      return [];
    }
  }

  async loadAllStrict<T = StoredRecord>(path: string, table: string): Promise<T[]> {
    try {
      return await this.readTable<T>(await this.buildKey(path, table));
    } catch (err) {
      log.error('Failed to load data', err);
      throw err;
    }
  }

  /** Replaces the whole table, refusing while the stored file is damaged. */
  async save<T>(path: string, table: string, records: T[]): Promise<void> {
    let key: string;
    try {
      key = await this.buildKey(path, table);
    } catch (err) {
      log.error('Failed to save data', err);
      throw err;
    }
    await this.withKeyLock(key, async () => {
      try {
        await this.readTable(key);
      } catch (err) {
        log.error('Failed to load data', err);
        log.error('Failed to save data', err);
        throw err;
      }
      await this.writeTable(key, records);
    });
  }

  /**
   * One queued read-change-write of a table: a strict read, the change, then the write.
   * The change may answer NO_WRITE to leave the file alone.
   */
  async modifyTable<T>(path: string, table: string, change: TableChange<T>): Promise<void> {
    const key = await this.buildKey(path, table);
    await this.withKeyLock(key, async () => {
      let records: T[];
      try {
        records = await this.readTable<T>(key);
      } catch (err) {
        log.error('Failed to load data', err);
        throw err;
      }
      const next = await change(records);
      if (next === NO_WRITE) return;
      await this.writeTable(key, next);
    });
  }

  async update<T extends { id: string }>(
    path: string,
    table: string,
    id: string,
    changes: Partial<T>,
    encode?: RecordsEncoder<T>,
  ): Promise<void> {
    try {
      await this.modifyTable<T>(path, table, async (records) => {
        const index = records.findIndex((r) => r.id === id);
        if (index < 0) throw new Error(`Record with id ${id} not found`);
        const merged = { ...records[index], ...changes } as Record<string, unknown>;
        for (const [field, value] of Object.entries(changes)) {
          if (value === undefined) delete merged[field];
        }
        const next = records.slice();
        next[index] = merged as T;
        return encode ? encode(next) : next;
      });
    } catch (err) {
      log.error('Failed to update data', err);
      throw err;
    }
  }

  async delete<T extends { id: string }>(path: string, table: string, id: string, encode?: RecordsEncoder<T>): Promise<void> {
    try {
      await this.modifyTable<T>(path, table, async (records) => {
        const next = records.filter((r) => r.id !== id);
        return encode ? encode(next) : next;
      });
    } catch (err) {
      log.error('Failed to delete data', err);
      throw err;
    }
  }

  // ---- raw values ----

  async saveRaw(key: string, value: string): Promise<void> {
    try {
      await this.hostSave(key, value);
    } catch (err) {
      log.error('Failed to save raw data', err);
      throw err;
    }
  }

  /** saveRaw of the array's JSON text; the next queued change of `key` may then add to it with appendToArray. */
  async saveArray(key: string, list: unknown[]): Promise<void> {
    const text = JSON.stringify(list);
    await this.saveRaw(key, text);
    const file = fileOf(key);
    if (this.known.get(file) === text) this.writtenArrays.set(file, list.length);
  }

  /**
   * Inside a queued change of `key`: writes the array `key` holds with `record` added at its end, exactly
   * as saveArray of the longer array would, without reading, parsing or stringifying the whole array
   * again. False (nothing written) unless the file's known text is one saveArray wrote.
   */
  async appendToArray(key: string, record: object): Promise<boolean> {
    this.sameHost();
    const file = fileOf(key);
    const length = this.writtenArrays.get(file);
    const text = this.changing.has(file) && length !== undefined ? this.known.get(file) : null;
    const item = JSON.stringify(record) as string | undefined;
    if (typeof text !== 'string' || typeof item !== 'string') return false;
    const next = text === '[]' ? `[${item}]` : `${text.slice(0, -1)},${item}]`;
    await this.saveRaw(key, next);
    if (this.known.get(file) === next) this.writtenArrays.set(file, length! + 1);
    return true;
  }

  /** The length of the array `key` holds when its known text is one saveArray or appendToArray wrote; else null. */
  writtenArrayLength(key: string): number | null {
    this.sameHost();
    return this.writtenArrays.get(fileOf(key)) ?? null;
  }

  async loadRaw(key: string): Promise<string | null> {
    try {
      return await this.hostLoad(key);
    } catch (err) {
      log.error('Failed to load raw data', err);
      return null;
    }
  }

  async loadRawStrict(key: string): Promise<string | null> {
    try {
      return await this.hostLoad(key);
    } catch (err) {
      log.error('Failed to load raw data', err);
      throw err;
    }
  }

  async deleteRaw(key: string): Promise<void> {
    try {
      await this.hostDelete(key);
    } catch (err) {
      log.error('Failed to delete raw data', err);
      throw err;
    }
  }

  // ---- folders ----

  async deleteDirectory(path: string): Promise<void> {
    try {
      await invoke<null>('delete_folder', { folderPath: path });
    } catch (err) {
      this.forgetBelow(path);
      log.error('Failed to delete directory', err);
      throw err;
    }
    this.forgetBelow(path);
  }

  async listDirectory(path: string): Promise<DirectoryEntry[]> {
    try {
      const entries = await invoke<HostDirectoryEntry[]>('list_directory', { path });
      return entries.map((e) => ({ name: e.name, path: e.path, isFile: e.is_file, isDir: e.is_dir }));
    } catch (err) {
      log.error('Failed to list directory', err);
      return [];
    }
  }

  // ---- secrets ----

  async protectSecret(text: string): Promise<string> {
    if (text === '') return '';
    try {
      return await invoke<string>('protect_secret', { value: text });
    } catch (err) {
      log.error('Failed to protect secret:', err);
      throw err;
    }
  }

  async revealSecret(stored: string): Promise<string> {
    if (!stored.startsWith(SECRET_PREFIX)) return stored;
    try {
      return await invoke<string>('unprotect_secret', { value: stored });
    } catch (err) {
      log.error('Failed to reveal secret:', err);
      throw err;
    }
  }
}

export function isProtectedSecret(value: unknown): value is string {
  return typeof value === 'string' && value.startsWith(SECRET_PREFIX);
}

export const storageProvider = new HostStorageProvider();
