// The saved MCP servers: one compact record per server plus an index of their ids, with the
// environment values stored protected.
import { storageProvider } from '../../data/storage/HostStorageProvider';
import type { MCPToolConfig } from './types';

const INDEX = 'index.json';

async function buildMCPToolKey(file: string): Promise<string> {
  const deviceId = await storageProvider.getDeviceId();
  return `user_${deviceId}/mcp_tools/${file}`;
}

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);

async function mapEnv(env: unknown, map: (value: string) => Promise<string>): Promise<Record<string, string> | undefined> {
  if (!isObject(env)) return env as undefined;
  const out: Record<string, string> = {};
  for (const [name, value] of Object.entries(env)) out[name] = typeof value === 'string' ? await map(value) : (value as string);
  return out;
}

export class MCPToolRepository {
  // Index changes run one at a time, so overlapping saves and deletes never drop each other's ids.
  private indexTail: Promise<unknown> = Promise.resolve();

  private withIndex<T>(task: () => Promise<T>): Promise<T> {
    const run = this.indexTail.then(task, task);
    this.indexTail = run.catch(() => undefined);
    return run;
  }

  /** The index as stored; null when there is none; throws when it exists but is unreadable or no array. */
  private async readIndex(): Promise<string[] | null> {
    const text = await storageProvider.loadRawStrict(await buildMCPToolKey(INDEX));
    if (text === null) return null;
    const parsed: unknown = JSON.parse(text);
    if (!Array.isArray(parsed)) throw new Error(`${INDEX} is not a list of ids`);
    return parsed as string[];
  }

  async findAllTools(): Promise<MCPToolConfig[]> {
    let ids: string[] | null;
    try {
      ids = await this.readIndex();
    } catch {
      return [];
    }
    const out: MCPToolConfig[] = [];
    for (const id of ids ?? []) {
      if (typeof id !== 'string') continue;
      const config = await this.findToolById(id);
      if (config) out.push(config);
    }
    return out;
  }

  async findToolById(id: string): Promise<MCPToolConfig | undefined> {
    try {
      const text = await storageProvider.loadRawStrict(await buildMCPToolKey(`${id}.json`));
      if (text === null) return undefined;
      const record: unknown = JSON.parse(text);
      if (!isObject(record)) return undefined;
      if ('env' in record) record.env = await mapEnv(record.env, (v) => storageProvider.revealSecret(v));
      return record as MCPToolConfig;
    } catch {
      return undefined;
    }
  }

  async saveTool(config: MCPToolConfig): Promise<void> {
    const stored: Record<string, unknown> = { ...config };
    if ('env' in config) {
      stored.env = await mapEnv(config.env, (v) => storageProvider.protectSecret(v));
    }
    await storageProvider.saveRaw(await buildMCPToolKey(`${config.id}.json`), JSON.stringify(stored));
    await this.withIndex(async () => {
      const ids = (await this.readIndex()) ?? [];
      if (ids.includes(config.id)) return;
      await storageProvider.saveRaw(await buildMCPToolKey(INDEX), JSON.stringify([...ids, config.id]));
    });
  }

  async updateTool(id: string, changes: Partial<MCPToolConfig>): Promise<void> {
    const current = await this.findToolById(id);
    if (!current) return;
    await this.saveTool({ ...current, ...changes } as MCPToolConfig);
  }

  async deleteTool(id: string): Promise<void> {
    await storageProvider.deleteRaw(await buildMCPToolKey(`${id}.json`));
    await this.withIndex(async () => {
      const ids = await this.readIndex();
      if (ids === null) return;
      await storageProvider.saveRaw(await buildMCPToolKey(INDEX), JSON.stringify(ids.filter((x) => x !== id)));
    });
  }
}

let instance: MCPToolRepository | undefined;

export function getMCPToolRepository(): MCPToolRepository {
  instance ??= new MCPToolRepository();
  return instance;
}
