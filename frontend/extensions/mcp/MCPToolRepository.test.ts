import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeHost, type FakeHost } from '../../test-support/fakeHost';
import { storageProvider } from '../../data/storage/HostStorageProvider';
import { MCPToolRepository } from './MCPToolRepository';
import type { MCPToolConfig } from './types';

let host: FakeHost;
let repo: MCPToolRepository;
let dir: string;

const config = (id: string, over: Partial<MCPToolConfig> = {}): MCPToolConfig => ({
  id,
  name: id,
  type: 'stdio',
  command: 'npx',
  args: '-y  pkg',
  env: { API_KEY: 'secret-1' },
  ...over,
});

beforeEach(async () => {
  host = installFakeHost();
  repo = new MCPToolRepository();
  dir = `user_${await storageProvider.getDeviceId()}/mcp_tools`;
});

describe('MCPToolRepository', () => {
  it('saves compact records with protected env values, lists each id once, and reads them back clear', async () => {
    expect(await repo.findAllTools()).toEqual([]);
    await repo.saveTool(config('mcp_1'));
    await repo.saveTool(config('mcp_1', { cachedTools: [] }));
    await repo.saveTool(config('mcp_2', { env: undefined as never }));
    const text = host.read(`${dir}/mcp_1.json`)!;
    expect(text).not.toContain('secret-1');
    expect(text).toMatch(
      /^\{"id":"mcp_1","name":"mcp_1","type":"stdio","command":"npx","args":"-y {2}pkg","env":\{"API_KEY":"dpapi:[^"]+"\},"cachedTools":\[\]\}$/,
    );
    expect(host.read(`${dir}/index.json`)).toBe('["mcp_1","mcp_2"]');
    expect(JSON.parse(host.read(`${dir}/mcp_2.json`)!)).not.toHaveProperty('env');
    const all = await repo.findAllTools();
    expect(all.map((c) => c.id)).toEqual(['mcp_1', 'mcp_2']);
    expect(all[0].env).toEqual({ API_KEY: 'secret-1' });
  });

  it('reads clear-text values as they are and protects them on the next save', async () => {
    host.write(`${dir}/index.json`, '["mcp_old","mcp_missing"]');
    host.write(`${dir}/mcp_old.json`, JSON.stringify(config('mcp_old', { env: { K: 'plain' } })));
    const [old] = await repo.findAllTools();
    expect(old.env).toEqual({ K: 'plain' });
    await repo.saveTool(old);
    expect(host.readJson<MCPToolConfig>(`${dir}/mcp_old.json`)!.env.K).toMatch(/^dpapi:/);
    expect(host.read(`${dir}/index.json`)).toBe('["mcp_old","mcp_missing"]');
  });

  it('never loses index ids: a damaged index fails saves, overlapping changes all land', async () => {
    host.write(`${dir}/index.json`, '{"not":"a list"}');
    expect(await repo.findAllTools()).toEqual([]);
    await expect(repo.saveTool(config('mcp_x'))).rejects.toBeTruthy();
    expect(host.read(`${dir}/mcp_x.json`)).toBeDefined();
    expect(host.read(`${dir}/index.json`)).toBe('{"not":"a list"}');

    host.write(`${dir}/index.json`, '["mcp_a"]');
    host.latency = 1;
    await Promise.all([repo.saveTool(config('mcp_b')), repo.deleteTool('mcp_a'), repo.saveTool(config('mcp_c'))]);
    expect(host.readJson(`${dir}/index.json`)).toEqual(['mcp_b', 'mcp_c']);
    await repo.deleteTool('mcp_none');
    expect(host.readJson(`${dir}/index.json`)).toEqual(['mcp_b', 'mcp_c']);
  });
});
