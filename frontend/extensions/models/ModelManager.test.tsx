import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});
import type { ModelRecord } from '../../data/models/types';
import { ModelManager } from './ModelManager';

const record = (id: string, provider: string, modelName: string): ModelRecord => ({
  id,
  name: modelName,
  provider,
  modelName,
  apiKey: 'k',
  baseUrl: 'https://x',
  logo: '',
  createdAt: new Date().toISOString(),
});

function setup(over: Partial<Parameters<typeof ModelManager>[0]> = {}) {
  const props = {
    models: [record('a', 'DeepSeek', 'deepseek-chat'), record('b', 'Kimi', 'kimi-k2.5')],
    activeModelId: 'b',
    onSelectModel: vi.fn(),
    onAddModel: vi.fn(async () => undefined),
    onDeleteModel: vi.fn(async () => undefined),
    ...over,
  };
  render(<ModelManager {...props} />);
  return props;
}

function openAddDialog() {
  fireEvent.contextMenu(screen.getByTestId('model-manager'), { clientX: 50, clientY: 50 });
  fireEvent.click(screen.getByText('添加模型'));
}

const select = (label: string) => screen.getByLabelText(label) as HTMLSelectElement;

describe('ModelManager', () => {
  it('shows the tiles in order with the selection mark; a card click selects', () => {
    const p = setup();
    const tiles = screen.getAllByTestId('model-item');
    expect(tiles.map((t) => t.textContent)).toEqual(['deepseek-chat', 'kimi-k2.5']);
    expect(within(tiles[1]).queryByTestId('model-selected')).not.toBeNull();
    expect(within(tiles[0]).queryByTestId('model-selected')).toBeNull();
    fireEvent.click(within(tiles[0]).getByTestId('model-card'));
    expect(p.onSelectModel).toHaveBeenCalledWith('a');
  });

  it('a narrow page gets as many columns as fit, handed on to the extension rows; tiles show their provider picture', () => {
    // 496 px: six 70 px tiles and five 12 px gaps fit, seven do not.
    vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockImplementation(function (this: HTMLElement) {
      return this.dataset.testid === 'model-grid' ? 496 : 0;
    });
    setup({ models: [record('a', 'OpenAI', 'gpt-4o'), record('b', '', '')] });
    const grid = screen.getByTestId('model-grid');
    expect(grid.style.gridTemplateColumns).toBe('repeat(6, minmax(0, 1fr))');
    expect(grid.style.getPropertyValue('--tile-columns')).toBe('6');
    const pictures = screen.getAllByTestId('model-card').map((c) => c.querySelector('img')!.getAttribute('src'));
    expect(pictures).toEqual(['/openai.png', '/model-logo.png']);
  });

  it('right-click on the page opens the add menu; on a tile only the tile menu, which deletes', () => {
    const p = setup({ models: [record('a', 'DeepSeek', 'deepseek-chat')] });
    fireEvent.contextMenu(screen.getByTestId('model-manager'), { clientX: 10, clientY: 10 });
    expect(screen.getByText('添加模型')).toBeTruthy();
    expect(screen.getByText('添加 MCP')).toBeTruthy();
    expect(screen.getByText('添加 Skills')).toBeTruthy();
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByText('添加模型')).toBeNull();
    fireEvent.contextMenu(screen.getByTestId('model-item'), { clientX: 10, clientY: 10 });
    expect(screen.queryByText('添加模型')).toBeNull();
    fireEvent.click(screen.getByText('删除'));
    expect(p.onDeleteModel).toHaveBeenCalledWith('a');
    expect(screen.queryByText('删除')).toBeNull();
  });

  it('the add form offers the six providers and their names, and fills the base address', async () => {
    const p = setup({ models: [] });
    openAddDialog();
    expect(Array.from(select('提供商').options).map((o) => [o.value, o.textContent])).toEqual([
      ['', '选择提供商'],
      ['OpenAI', 'OpenAI'],
      ['Kimi', 'Kimi (Moonshot)'],
      ['DeepSeek', 'DeepSeek'],
      ['Gemini', 'Gemini (Google)'],
      ['GLM', 'GLM (智谱 AI)'],
      ['MiniMax', 'MiniMax'],
    ]);
    expect(select('模型').disabled).toBe(true);
    fireEvent.change(select('提供商'), { target: { value: 'DeepSeek' } });
    expect(Array.from(select('模型').options).map((o) => o.value)).toEqual([
      '',
      'deepseek-chat',
      'deepseek-coder',
      'deepseek-v3',
      'deepseek-reasoner',
    ]);
    fireEvent.change(select('模型'), { target: { value: 'deepseek-v3' } });
    fireEvent.change(select('提供商'), { target: { value: 'GLM' } });
    expect(select('模型').value).toBe('');
    fireEvent.change(select('模型'), { target: { value: 'glm-5' } });
    fireEvent.change(select('提供商'), { target: { value: '' } });
    fireEvent.change(select('提供商'), { target: { value: 'GLM' } });
    fireEvent.change(select('模型'), { target: { value: 'glm-4.7' } });
    const key = screen.getByPlaceholderText('请输入 API 密钥') as HTMLInputElement;
    expect(key.type).toBe('password');
    fireEvent.change(key, { target: { value: 'sk-1' } });
    await act(async () => {
      fireEvent.click(screen.getByText('添加'));
    });
    expect(p.onAddModel).toHaveBeenCalledWith({
      provider: 'GLM',
      modelName: 'glm-4.7',
      apiKey: 'sk-1',
      baseUrl: 'https://open.bigmodel.cn/api/paas/v4',
    });
    expect(screen.queryByText('提供商')).toBeNull();
    openAddDialog();
    expect(select('提供商').value).toBe('');
  });

  it('an empty form still adds; a failed add keeps the dialog and its entries', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    let reject!: (e: Error) => void;
    const p = setup({ onAddModel: vi.fn(() => new Promise((_r, rej) => (reject = rej))) });
    openAddDialog();
    fireEvent.change(select('提供商'), { target: { value: 'Kimi' } });
    fireEvent.click(screen.getByText('添加'));
    expect(screen.getByText('添加中...')).toBeTruthy();
    expect(select('提供商').disabled).toBe(true);
    await act(async () => reject(new Error('disk full')));
    expect(screen.getByText('添加')).toBeTruthy();
    expect(select('提供商').value).toBe('Kimi');
    expect(p.onAddModel).toHaveBeenCalledWith({ provider: 'Kimi', modelName: '', apiKey: '', baseUrl: 'https://api.moonshot.cn/v1' });
    expect(errors.mock.calls.some((c) => String(c[0]).includes('Failed to add model:'))).toBe(true);
    fireEvent.click(screen.getByText('取消'));
    expect(screen.queryByText('提供商')).toBeNull();
  });
});
