import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../../test-support/fakeHost';
import { storageProvider } from '../../data/storage/HostStorageProvider';
import { ModelManager } from '../models/ModelManager';
import { getMCPPlugin, resetMCPPluginForTests } from './MCPPlugin';
import { getMCPToolRepository } from './MCPToolRepository';
import { defaultBehaviour, FakeMcpServers } from './testing/fakeMcpServers';

let host: FakeHost;
let servers: FakeMcpServers;

beforeEach(() => {
  host = installFakeHost();
  servers = new FakeMcpServers(host);
  servers.behaviourFor = () => defaultBehaviour([{ name: 'echo' }]);
  resetMCPPluginForTests();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function renderPage() {
  render(
    <ModelManager
      models={[]}
      activeModelId={null}
      onSelectModel={vi.fn()}
      onAddModel={vi.fn(async () => undefined)}
      onDeleteModel={vi.fn()}
    />,
  );
}

function openImport() {
  fireEvent.contextMenu(screen.getByTestId('model-manager'), { clientX: 20, clientY: 20 });
  fireEvent.click(screen.getByText('添加 MCP'));
}

const textArea = () => screen.getByPlaceholderText('请粘贴 MCP 工具的 JSON 配置') as HTMLTextAreaElement;
const button = (label: string) => screen.getByText(label).closest('button') as HTMLButtonElement;

describe('models page, MCP half', () => {
  it('imports a server through the dialog and the review form, shows its tile, and removes it', async () => {
    renderPage();
    openImport();
    expect(button('下一步').disabled).toBe(true);
    fireEvent.change(textArea(), { target: { value: '   ' } });
    expect(button('下一步').disabled).toBe(true);
    fireEvent.change(textArea(), { target: { value: '{"mcpServers": {}}' } });
    fireEvent.click(button('下一步'));
    expect(screen.getByText('JSON 格式无效，请检查')).toBeTruthy();
    fireEvent.change(textArea(), {
      target: { value: '{"mcpServers":{"everything":{"command":"node","args":["srv.js","--port","1"],"env":{"A":"1","B":"2"}}}}' },
    });
    expect(screen.queryByText('JSON 格式无效，请检查')).toBeNull();
    fireEvent.click(button('下一步'));

    expect(screen.queryByTestId('mcp-import')).toBeNull();
    const name = screen.getByPlaceholderText('例如: tavily') as HTMLInputElement;
    expect(name.value).toBe('everything');
    const keys = screen.getAllByPlaceholderText('请输入 API Key') as HTMLInputElement[];
    expect(keys.map((k) => [k.type, k.value])).toEqual([
      ['password', '1'],
      ['password', '2'],
    ]);
    fireEvent.change(keys[1], { target: { value: 'changed' } });
    fireEvent.change(name, { target: { value: '' } });
    expect(button('添加').disabled).toBe(true);
    fireEvent.change(name, { target: { value: '万能' } });
    fireEvent.click(button('添加'));

    const tile = await screen.findByText('万能');
    expect(screen.queryByTestId('mcp-form')).toBeNull();
    expect(servers.spawned[0]).toMatchObject({ command: 'node', args: ['srv.js', '--port', '1'], envVars: { A: '1', B: 'changed' } });
    const [saved] = await getMCPToolRepository().findAllTools();
    expect(saved).toMatchObject({ name: '万能', type: 'stdio', args: 'srv.js --port 1' });
    expect(saved.id).toMatch(/^mcp_\d+$/);
    expect(getMCPPlugin().hasTool('echo')).toBe(true);

    // A right-click on the tile opens its menu, not the add menu.
    fireEvent.contextMenu(tile, { clientX: 5, clientY: 5 });
    expect(screen.queryByText('添加模型')).toBeNull();
    await act(async () => fireEvent.click(screen.getByText('删除')));
    await waitFor(() => expect(screen.queryByText('万能')).toBeNull());
    expect(servers.killed).toEqual([saved.id]);
    expect(await getMCPToolRepository().findAllTools()).toEqual([]);
  });

  it('a server the plugin does not hold is still deleted', async () => {
    const repo = getMCPToolRepository();
    await repo.saveTool({ id: 'mcp_saved', name: 'saved', type: 'stdio', command: 'node', args: '', env: {} });
    renderPage();
    fireEvent.contextMenu(await screen.findByText('saved'), { clientX: 5, clientY: 5 });
    await act(async () => fireEvent.click(screen.getByText('删除')));
    await waitFor(() => expect(screen.queryByText('saved')).toBeNull());
    expect(host.read(`user_${await storageProvider.getDeviceId()}/mcp_tools/mcp_saved.json`)).toBeUndefined();
  });

  it.each([
    [
      'a command that cannot be started',
      () => undefined,
      '启动进程失败: program not found',
      /\[ModelManager\] Failed to add MCP tool: 我的服务$/,
    ],
    [
      'an add that throws',
      () => vi.spyOn(getMCPPlugin(), 'addMcpTool').mockRejectedValue(new Error('storage gone')),
      'Error: storage gone',
      /\[ModelManager\] Error adding MCP tool:$/,
    ],
  ])('%s: the form stays open with what was entered and says what failed', async (_label, arrange, shown, logged) => {
    arrange();
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    renderPage();
    openImport();
    fireEvent.change(textArea(), { target: { value: '{"mcpServers":{"x":{"command":"missing-program","env":{"KEY":"v"}}}}' } });
    fireEvent.click(button('下一步'));
    fireEvent.change(screen.getByPlaceholderText('例如: tavily'), { target: { value: '我的服务' } });
    fireEvent.change(screen.getByPlaceholderText('请输入 API Key'), { target: { value: 'typed-secret' } });
    await act(async () => fireEvent.click(button('添加')));

    expect(await screen.findByRole('alert')).toHaveProperty('textContent', shown);
    expect((screen.getByPlaceholderText('例如: tavily') as HTMLInputElement).value).toBe('我的服务');
    expect((screen.getByPlaceholderText('请输入 API Key') as HTMLInputElement).value).toBe('typed-secret');
    expect(button('添加').disabled).toBe(false);
    expect(error.mock.calls.some((c) => logged.test(String(c[0])))).toBe(true);
    expect(error.mock.calls.flat().some((v) => String(v).includes('typed-secret'))).toBe(false);
    expect(screen.queryAllByTestId('extension-tile')).toHaveLength(0);
    expect(await getMCPToolRepository().findAllTools()).toEqual([]);

    // Closing forgets the failure: the next import opens a clean form.
    fireEvent.click(button('取消'));
    expect(screen.queryByTestId('mcp-form')).toBeNull();
    openImport();
    fireEvent.change(textArea(), { target: { value: '{"command":"node"}' } });
    fireEvent.click(button('下一步'));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('reads an uploaded file, again when the same file is chosen twice', async () => {
    renderPage();
    openImport();
    const input = screen.getByTestId('mcp-import-file') as HTMLInputElement;
    const file = new File(['{"command":"node"}'], 'server.json', { type: 'application/json' });
    for (let i = 0; i < 2; i++) {
      fireEvent.change(textArea(), { target: { value: 'x' } });
      Object.defineProperty(input, 'files', { value: [file], configurable: true });
      await act(async () => fireEvent.change(input));
      await waitFor(() => expect(textArea().value).toBe('{"command":"node"}'));
      expect(input.value).toBe('');
    }
    const broken = { name: 'b.json', text: () => Promise.reject(new Error('io')) } as unknown as File;
    Object.defineProperty(input, 'files', { value: [broken], configurable: true });
    await act(async () => fireEvent.change(input));
    expect(await screen.findByText('文件读取失败')).toBeTruthy();
    fireEvent.click(button('取消'));
    openImport();
    expect(textArea().value).toBe('');
    expect(screen.queryByText('文件读取失败')).toBeNull();
  });
});
