// An in-memory stand-in for the host, installed as the page's internals object in tests.
// It keeps the storage commands' contract: key→file rule, refused keys, null for a missing
// file, the host's error texts, and the "dpapi:" form of protected secrets.
import type { CorvaneInternals, HostEvent } from '../bridge/internals';

export const FAKE_LOCAL_DATA = '/home/tester/.local/share';
export const FAKE_DATA_DIR = `${FAKE_LOCAL_DATA}/corvane`;
const OUTSIDE = '存储键指向数据目录之外';

export type CommandHandler = (args: Record<string, any>) => unknown | Promise<unknown>;

export interface CallRecord {
  cmd: string;
  args: Record<string, any>;
}

function splitParts(path: string): string[] {
  return path.split(/[\\/]/);
}

/** Relative file path (with '/') for a storage key, or null when the key is refused. */
export function keyToPath(key: string): string | null {
  if (/^[\\/]/.test(key) || /^[A-Za-z]:/.test(key)) return null;
  const parts = splitParts(key);
  if (parts.some((p) => p === '..')) return null;
  const joined = parts.join('/');
  return key.includes('.') ? joined : `${joined}.json`;
}

function toBase64(bytes: Uint8Array): string {
  let bin = '';
  for (const b of bytes) bin += String.fromCharCode(b);
  return btoa(bin);
}

function fromBase64(text: string): Uint8Array {
  if (!/^[A-Za-z0-9+/]*={0,2}$/.test(text) || text.length % 4 !== 0) {
    throw new Error('Invalid symbol or length');
  }
  const bin = atob(text);
  return Uint8Array.from(bin, (c) => c.charCodeAt(0));
}

export class FakeHost implements CorvaneInternals {
  /** Files below the data directory, by relative path with '/'. */
  readonly files = new Map<string, string>();
  /** Folders created explicitly (create_folder); folders holding files exist implicitly. */
  readonly folders = new Set<string>();
  readonly calls: CallRecord[] = [];
  /**
   * ZIP archives unzip_file can open, by absolute path: their entries in archive order (a null text
   * is an entry that cannot be read), or 'not-zip' for a file that is no archive.
   */
  readonly archives = new Map<string, Array<[string, string | null]> | 'not-zip'>();
  /** Milliseconds each command waits before it answers; 0 answers in a microtask. */
  latency = 0;
  private readonly handlers = new Map<string, CommandHandler>();
  private readonly callbacks = new Map<number, (message: any) => void>();
  private readonly listeners = new Map<number, { event: string; handler: number }>();
  private nextCallbackId = 1;
  private nextEventId = 1;
  private protectCounter = 0;

  constructor() {
    this.registerBuiltins();
  }

  // ---- internals object ----
  invoke(cmd: string, args: object = {}): Promise<unknown> {
    const a = args as Record<string, any>;
    this.calls.push({ cmd, args: a });
    const handler = this.handlers.get(cmd);
    return new Promise((resolve, reject) => {
      const answer = () => {
        if (!handler) {
          reject(`Command ${cmd} not found`);
          return;
        }
        try {
          Promise.resolve(handler(a)).then(resolve, reject);
        } catch (err) {
          reject(err);
        }
      };
      if (this.latency > 0) setTimeout(answer, this.latency);
      else queueMicrotask(answer);
    });
  }

  transformCallback(fn: (message: any) => void): number {
    const id = this.nextCallbackId++;
    this.callbacks.set(id, fn);
    return id;
  }

  unregisterCallback(id: number): void {
    this.callbacks.delete(id);
  }

  // ---- test controls ----
  /** Replaces or adds a command. */
  on(cmd: string, handler: CommandHandler): this {
    this.handlers.set(cmd, handler);
    return this;
  }

  /** Makes every call of `cmd` reject with `error` (optionally only when `when` holds). */
  fail(cmd: string, error: unknown, when: (args: Record<string, any>) => boolean = () => true): this {
    const previous = this.handlers.get(cmd);
    this.handlers.set(cmd, (args) => {
      if (when(args)) throw error;
      if (!previous) throw `Command ${cmd} not found`;
      return previous(args);
    });
    return this;
  }

  /** Emits a host event to every listener of `event`, in registration order. */
  emit<T>(event: string, payload: T): void {
    for (const [eventId, l] of this.listeners) {
      if (l.event !== event) continue;
      const cb = this.callbacks.get(l.handler);
      const message: HostEvent<T> = { event, id: eventId, payload };
      cb?.(message);
    }
  }

  listenerCount(event?: string): number {
    return [...this.listeners.values()].filter((l) => event === undefined || l.event === event).length;
  }

  callsOf(cmd: string): CallRecord[] {
    return this.calls.filter((c) => c.cmd === cmd);
  }

  /** The stored text of a key's file, or undefined. */
  read(key: string): string | undefined {
    const path = keyToPath(key);
    return path === null ? undefined : this.files.get(path);
  }

  readJson<T = unknown>(key: string): T | undefined {
    const text = this.read(key);
    return text === undefined ? undefined : (JSON.parse(text) as T);
  }

  write(key: string, value: string): void {
    const path = keyToPath(key);
    if (path === null) throw new Error(`refused key ${key}`);
    this.files.set(path, value);
  }

  // ---- commands ----
  private registerBuiltins(): void {
    this.on('save_data', ({ key, value }) => {
      const path = keyToPath(key);
      if (path === null) throw `写入文件失败: ${OUTSIDE}`;
      if (this.isDir(path)) throw '写入文件失败: Is a directory (os error 21)';
      this.files.set(path, value);
      return null;
    });
    this.on('load_data', ({ key }) => {
      const path = keyToPath(key);
      if (path === null) throw `读取文件失败: ${OUTSIDE}`;
      if (this.isDir(path)) throw '读取文件失败: Is a directory (os error 21)';
      return this.files.has(path) ? this.files.get(path) : null;
    });
    this.on('delete_data', ({ key }) => {
      const path = keyToPath(key);
      if (path === null) throw `删除文件失败: ${OUTSIDE}`;
      if (this.isDir(path)) throw '删除文件失败: Is a directory (os error 21)';
      this.files.delete(path);
      return null;
    });
    this.on('get_all_keys', () => [...this.files.keys()]);
    this.on('clear_all_data', () => {
      this.files.clear();
      this.folders.clear();
      return null;
    });
    this.on('protect_secret', ({ value }) => {
      if (value === '') return '';
      const bytes = new TextEncoder().encode(`${++this.protectCounter}:${value}`);
      return `dpapi:${toBase64(bytes)}`;
    });
    this.on('unprotect_secret', ({ value }) => {
      if (!String(value).startsWith('dpapi:')) return value;
      let bytes: Uint8Array;
      try {
        bytes = fromBase64(String(value).slice(6));
      } catch (err) {
        throw `Base64 解码失败: ${(err as Error).message}`;
      }
      const text = new TextDecoder().decode(bytes);
      const sep = text.indexOf(':');
      if (sep < 0 || !/^\d+$/.test(text.slice(0, sep))) throw '解密数据失败: 数据无效';
      return text.slice(sep + 1);
    });
    this.on('create_folder', ({ folderPath }) => {
      this.folders.add(splitParts(folderPath).join('/'));
      return null;
    });
    this.on('delete_folder', ({ folderPath }) => {
      const dir = splitParts(folderPath).join('/');
      if (this.isDir(dir)) this.removeTree(dir);
      return null;
    });
    this.on('move_item', ({ oldPath, newPath }) => {
      const from = splitParts(oldPath).join('/');
      const to = splitParts(newPath).join('/');
      if (!this.isDir(from) && !this.files.has(from)) return null;
      if (this.isDir(to) || this.files.has(to)) throw '移动文件夹失败: File exists (os error 17)';
      const moved = (p: string) => (p === from ? to : p.startsWith(`${from}/`) ? to + p.slice(from.length) : null);
      for (const [p, text] of [...this.files]) {
        const target = moved(p);
        if (target === null) continue;
        this.files.delete(p);
        this.files.set(target, text);
      }
      for (const f of [...this.folders]) {
        const target = moved(f);
        if (target === null) continue;
        this.folders.delete(f);
        this.folders.add(target);
      }
      return null;
    });
    this.on('list_directory', ({ path }) => this.listDirectory(path));
    this.on('delete_local_file', ({ path }) => {
      const rel = this.relativeToDataDir(path);
      if (rel === null || (!this.files.has(rel) && !this.isDir(rel))) throw `文件不存在: ${path}`;
      this.removeTree(rel);
      return null;
    });
    this.on('unzip_file', ({ zipPath, targetPath }) => this.unzip(zipPath, targetPath));
    this.on('get_local_data_path', () => FAKE_LOCAL_DATA);
    this.on('plugin:event|listen', ({ event, handler }) => {
      const eventId = this.nextEventId++;
      this.listeners.set(eventId, { event, handler });
      return eventId;
    });
    this.on('plugin:event|unlisten', ({ eventId }) => {
      this.listeners.delete(eventId);
      return null;
    });
    for (const w of ['minimize', 'toggle_maximize', 'close']) this.on(`plugin:window|${w}`, () => null);
  }

  /** Removes the file or the folder `rel` with everything below it. */
  private removeTree(rel: string): void {
    this.files.delete(rel);
    for (const p of [...this.files.keys()]) if (p.startsWith(`${rel}/`)) this.files.delete(p);
    for (const f of [...this.folders]) if (f === rel || f.startsWith(`${rel}/`)) this.folders.delete(f);
  }

  private isDir(rel: string): boolean {
    if (rel === '') return true;
    if (this.folders.has(rel)) return true;
    for (const f of this.folders) if (f.startsWith(`${rel}/`)) return true;
    for (const p of this.files.keys()) if (p.startsWith(`${rel}/`)) return true;
    return false;
  }

  /** Relative path below the data directory of an absolute path, or null when it is outside. */
  private relativeToDataDir(full: string): string | null {
    const norm = full.replace(/\\/g, '/').replace(/\/+$/, '');
    if (norm === FAKE_DATA_DIR) return '';
    return norm.startsWith(`${FAKE_DATA_DIR}/`) ? norm.slice(FAKE_DATA_DIR.length + 1) : null;
  }

  private unzip(zipPath: string, targetPath: string): string[] {
    const archive = this.archives.get(zipPath);
    if (archive === undefined) throw '打开 ZIP 文件失败: No such file or directory (os error 2)';
    if (archive === 'not-zip') throw '读取 ZIP 文件失败: invalid Zip archive: Could not find central directory end';
    const target = this.relativeToDataDir(targetPath);
    if (target === null) throw '创建目标目录失败: Permission denied (os error 13)';
    this.folders.add(target);
    const written: string[] = [];
    for (const [name, text] of archive) {
      if (text === null) throw '读取 ZIP 条目失败: invalid Zip archive: bad entry';
      // The host's safe-name rule: no NUL, no root or drive, never above the target.
      if (name.includes('\0') || /^[\\/]/.test(name) || /^[A-Za-z]:/.test(name)) continue;
      const parts: string[] = [];
      let escapes = false;
      for (const part of name.split(/[\\/]/)) {
        if (part === '..') {
          if (parts.length === 0) escapes = true;
          parts.pop();
        } else if (part !== '.' && part !== '') parts.push(part);
      }
      if (escapes || parts.length === 0) continue;
      const rel = `${target}/${parts.join('/')}`;
      if (name.endsWith('/')) this.folders.add(rel);
      else {
        this.files.set(rel, text);
        written.push(parts[parts.length - 1]);
      }
    }
    return written;
  }

  private listDirectory(full: string) {
    const norm = full.replace(/\\/g, '/').replace(/\/+$/, '');
    if (norm !== FAKE_DATA_DIR && !norm.startsWith(`${FAKE_DATA_DIR}/`)) throw `目录不存在: ${full}`;
    const rel = norm.slice(FAKE_DATA_DIR.length + 1);
    if (this.files.has(rel)) throw `路径不是目录: ${full}`;
    if (!this.isDir(rel)) throw `目录不存在: ${full}`;
    const prefix = rel === '' ? '' : `${rel}/`;
    const entries = new Map<string, { is_file: boolean; size: number }>();
    const all: Array<[string, boolean]> = [
      ...[...this.files.keys()].map((p): [string, boolean] => [p, true]),
      ...[...this.folders].map((f): [string, boolean] => [f, false]),
    ];
    for (const [p, isFile] of all) {
      if (!p.startsWith(prefix)) continue;
      const rest = p.slice(prefix.length);
      const slash = rest.indexOf('/');
      const name = slash < 0 ? rest : rest.slice(0, slash);
      if (name === '') continue;
      const file = slash < 0 && isFile;
      if (!entries.has(name)) {
        entries.set(name, { is_file: file, size: file ? new TextEncoder().encode(this.files.get(p)!).length : 0 });
      }
    }
    return [...entries].map(([name, e]) => ({
      name,
      path: `${norm}/${name}`,
      is_file: e.is_file,
      is_dir: !e.is_file,
      size: e.size,
      modified: 0,
    }));
  }
}

let current: FakeHost | undefined;

/** Installs a fresh fake host as window.__CORVANE_INTERNALS__ and returns it. */
export function installFakeHost(): FakeHost {
  current = new FakeHost();
  window.__CORVANE_INTERNALS__ = current;
  return current;
}

export function uninstallFakeHost(): void {
  current = undefined;
  if (typeof window !== 'undefined') delete window.__CORVANE_INTERNALS__;
}
