import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../../test-support/fakeHost';
import { storageProvider } from '../storage/HostStorageProvider';
import { getModelDisplayName, getModelLogo } from './modelDisplay';
import { modelOrchestration } from './ModelOrchestration';
import type { AddModelInput, ModelRecord } from './types';

let host: FakeHost;
let dir: string;
let logged: () => string;

beforeEach(async () => {
  host = installFakeHost();
  const spies = (['error', 'warn', 'info', 'debug', 'log'] as const).map((m) => vi.spyOn(console, m).mockImplementation(() => {}));
  logged = () =>
    JSON.stringify(
      spies.flatMap((s) => s.mock.calls),
      (_k, v) => (v instanceof Error ? `${v.message} ${String(v.cause)}` : v),
    );
  dir = `user_${await storageProvider.getDeviceId()}/models`;
});

const input = (over: Partial<AddModelInput> = {}): AddModelInput => ({
  provider: 'DeepSeek',
  modelName: 'deepseek-chat',
  apiKey: 'sk-live-1234',
  baseUrl: 'https://api.deepseek.com/v1',
  ...over,
});
const storedModels = () => host.readJson<ModelRecord[]>(`${dir}/models.json`) ?? [];

describe('model records', () => {
  it('adds models newest first with the key protected on disk and clear in memory', async () => {
    const a = await modelOrchestration.addModel(input());
    const b = await modelOrchestration.addModel(input({ provider: 'Kimi', modelName: 'kimi-k2', apiKey: '月之暗面-key' }));
    expect(a).toMatchObject({ name: 'deepseek-chat', logo: '/deepseek.png', apiKey: 'sk-live-1234' });
    expect(a.id).toMatch(/^model_\d{13}_[0-9a-z]{7}$/);
    expect(a).not.toHaveProperty('userId');
    const stored = storedModels();
    expect(stored.map((m) => m.id)).toEqual([b.id, a.id]);
    expect(Object.keys(stored[1])).toEqual(['id', 'name', 'provider', 'modelName', 'apiKey', 'baseUrl', 'logo', 'createdAt', 'userId']);
    expect(stored.every((m) => m.apiKey.startsWith('dpapi:'))).toBe(true);
    expect(host.read(`${dir}/models.json`)).not.toMatch(/sk-live-1234|月之暗面-key/);
    const listed = await modelOrchestration.getAllModels();
    expect(listed.map((m) => m.apiKey)).toEqual(['月之暗面-key', 'sk-live-1234']);
    expect(logged()).not.toMatch(/sk-live-1234|月之暗面-key|dpapi:/);
  });

  it('stores an all-empty model as given', async () => {
    const m = await modelOrchestration.addModel({ provider: '', modelName: '', apiKey: '', baseUrl: '' });
    expect(storedModels()[0]).toMatchObject({ name: '', provider: '', modelName: '', apiKey: '', baseUrl: '', logo: '/model-logo.png' });
    expect(getModelDisplayName(m)).toBe('');
  });

  it('takes over a clear key at the next write and writes an unrevealable key back unchanged', async () => {
    host.write(
      `${dir}/models.json`,
      JSON.stringify([
        {
          id: 'old',
          name: 'o',
          provider: 'GLM',
          modelName: 'glm-4',
          apiKey: 'sk-clear',
          baseUrl: '',
          logo: '/glm.png',
          createdAt: '2025-01-01T00:00:00.000Z',
        },
        {
          id: 'foreign',
          name: 'f',
          provider: 'Qwen',
          modelName: 'q',
          apiKey: 'dpapi:AAAA',
          baseUrl: '',
          logo: '/qwen.png',
          createdAt: '2025-01-01T00:00:00.000Z',
        },
      ]),
    );
    const listed = await modelOrchestration.getAllModels();
    expect(listed.map((m) => [m.id, m.apiKey])).toEqual([
      ['old', 'sk-clear'],
      ['foreign', ''],
    ]);
    expect(logged()).toMatch(/foreign/);
    await modelOrchestration.addModel(input());
    const stored = storedModels();
    expect(stored[1].apiKey).toMatch(/^dpapi:/);
    expect(stored[2].apiKey).toBe('dpapi:AAAA');
    await modelOrchestration.deleteModel(stored[0].id);
    expect(storedModels().map((m) => m.apiKey)).toEqual([stored[1].apiKey, 'dpapi:AAAA']);
    expect(logged()).not.toMatch(/sk-clear|sk-live-1234/);
  });

  it('stores nothing when a key cannot be protected', async () => {
    host.fail('protect_secret', '保护数据失败: no key store');
    await expect(modelOrchestration.addModel(input())).rejects.toBe('保护数据失败: no key store');
    expect(host.read(`${dir}/models.json`)).toBeUndefined();
    expect(logged()).not.toMatch(/sk-live-1234/);
  });

  it('refuses to add to a damaged table', async () => {
    host.write(`${dir}/models.json`, '{"oops":1}');
    await expect(modelOrchestration.getAllModels()).resolves.toEqual([]);
    await expect(modelOrchestration.addModel(input())).rejects.toThrow(/left unchanged/);
    expect(host.read(`${dir}/models.json`)).toBe('{"oops":1}');
  });

  it.each([
    ['DeepSeek', '/deepseek.png'],
    ['DEEPSEEK', '/deepseek.png'],
    ['kimi', '/kimi.png'],
    ['MiniMax', '/minimax.png'],
    ['OpenAI', '/model-logo.png'],
    ['', '/model-logo.png'],
  ])('logo of provider %j is %s', (provider, logo) => {
    expect(getModelLogo({ provider })).toBe(logo);
  });

  it('names models by name, then provider and model, then either', () => {
    expect(getModelDisplayName({ name: 'N', provider: 'P', modelName: 'M' })).toBe('N');
    expect(getModelDisplayName({ name: '', provider: 'P', modelName: 'M' })).toBe('P - M');
    expect(getModelDisplayName({ name: '', provider: '', modelName: 'M' })).toBe('M');
    expect(getModelDisplayName({ name: '', provider: 'P', modelName: '' })).toBe('P');
  });
});

describe('selection', () => {
  it('keeps the selection as plain text in selected_model_id.json across a reload', async () => {
    const m = await modelOrchestration.addModel(input());
    await expect(modelOrchestration.getSelectedModelId()).resolves.toBeNull();
    await modelOrchestration.selectModel(m.id);
    expect(host.files.get(`${dir}/selected_model_id.json`)).toBe(m.id);
    await expect(modelOrchestration.getSelectedModel()).resolves.toMatchObject({ id: m.id, apiKey: 'sk-live-1234' });
  });

  it('clears the selection only when the selected model is deleted', async () => {
    const a = await modelOrchestration.addModel(input());
    const b = await modelOrchestration.addModel(input());
    await modelOrchestration.selectModel(a.id);
    await modelOrchestration.deleteModel(b.id);
    await expect(modelOrchestration.getSelectedModelId()).resolves.toBe(a.id);
    await modelOrchestration.deleteModel(a.id);
    expect(host.files.has(`${dir}/selected_model_id.json`)).toBe(false);
  });

  it('answers no model for a stale or empty selection, and clears a stale one on validation', async () => {
    const m = await modelOrchestration.addModel(input());
    host.write(`${dir}/selected_model_id`, '');
    await expect(modelOrchestration.getSelectedModelId()).resolves.toBe('');
    await expect(modelOrchestration.getSelectedModel()).resolves.toBeNull();
    host.write(`${dir}/selected_model_id`, 'model_gone');
    await expect(modelOrchestration.getSelectedModel()).resolves.toBeNull();
    expect(host.read(`${dir}/selected_model_id`)).toBe('model_gone');
    const models = await modelOrchestration.getAllModels();
    await expect(modelOrchestration.validateActiveModel(m.id, models)).resolves.toBe(m.id);
    await expect(modelOrchestration.validateActiveModel('model_gone', models)).resolves.toBeNull();
    expect(host.read(`${dir}/selected_model_id`)).toBeUndefined();
  });

  it('reports a failed selection write at every layer and rejects', async () => {
    host.fail('save_data', '写入文件失败: Permission denied (os error 13)');
    await expect(modelOrchestration.selectModel('model_x')).rejects.toBe('写入文件失败: Permission denied (os error 13)');
    const sources = [...logged().matchAll(/"source":"(\w+)"/g)].map((x) => x[1]);
    expect(sources).toEqual(['ModelRepository', 'ModelStorage', 'ModelOrchestration']);
  });
});
