import '../../ui/testing';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { handleError } from '../../data/errors/ErrorHandlingService';
import { storageProvider } from '../../data/storage/HostStorageProvider';
import { installFakeHost, type FakeHost } from '../../test-support/fakeHost';
import { documentEventManager } from '../DocumentEventManager';
import { KnowledgeService } from '../KnowledgeService';
import { useNavigationStore } from '../navigationStore';
import type { KnowledgeItem } from '../types';
import { buildDocumentMenuItems, getDocumentDisplayName, getDocumentIconName } from './documentTile';
import { UnifiedKnowledgeManager } from './UnifiedKnowledgeManager';

// The real handler, watched: the tests read the contexts of the reports.
vi.mock('../../data/errors/ErrorHandlingService', async (orig) => {
  const real = await orig<typeof import('../../data/errors/ErrorHandlingService')>();
  return { ...real, handleError: vi.fn(real.handleError) };
});

let host: FakeHost;
let user: string;

const item = (id: string, title: string, fileType: string, parentId?: string): KnowledgeItem => ({
  id,
  title,
  fileType,
  createdAt: '2024-01-01T00:00:00.000Z',
  updatedAt: '2024-01-01T00:00:00.000Z',
  ...(fileType === 'folder' ? {} : { content: `created ${id}` }),
  ...(parentId ? { parentId } : {}),
});

const index = () => host.readJson<KnowledgeItem[]>(`${user}/knowledge/index.json`) ?? [];
const labelOf = (t: HTMLElement) => within(t).queryByTestId('document-label')?.textContent;
const labels = () => screen.queryAllByTestId('document-item').map(labelOf);
const tile = (label: string) => screen.getAllByTestId('document-item').find((t) => labelOf(t) === label)!;
const page = () => screen.getByTestId('knowledge-manager');
/** The reports of one source, as [error, action, showToast]. */
const reports = (source: string) =>
  vi
    .mocked(handleError)
    .mock.calls.filter(([, o]) => o?.context?.source === source)
    .map(([e, o]) => [e instanceof Error ? e.message : e, o!.context!.action, !!o!.showToast]);

async function showPage(items: KnowledgeItem[], onDocumentsChanged = vi.fn()) {
  host.write(`${user}/knowledge/index.json`, JSON.stringify(items));
  render(<UnifiedKnowledgeManager onDocumentsChanged={onDocumentsChanged} />);
  await waitFor(() => expect(screen.queryByTestId('document-grid')).not.toBeNull());
  return onDocumentsChanged;
}

function chooseTileEntry(label: string, entry: string) {
  fireEvent.contextMenu(within(tile(label)).getByTestId('document-icon'), { clientX: 5, clientY: 5 });
  fireEvent.click(screen.getByRole('menuitem', { name: entry }));
}

function choosePageEntry(entry: string) {
  fireEvent.contextMenu(page(), { clientX: 5, clientY: 5 });
  if (entry !== '上传文件') fireEvent.mouseEnter(screen.getByRole('menuitem', { name: '新建›' }));
  fireEvent.click(screen.getByRole('menuitem', { name: entry }));
}

beforeEach(async () => {
  host = installFakeHost();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.mocked(handleError).mockClear();
  user = `user_${await storageProvider.getDeviceId()}`;
});

describe('tile helpers', () => {
  it.each([
    ['folder', 'document-folder', 'Notes'],
    ['docx', 'document-docx', 'Notes.docx'],
    ['task', 'document-task', 'Notes'],
    ['txt', 'document-txt', 'Notes.txt'],
    ['md', 'document-txt', 'Notes.md'],
  ])('%s: icon %s, label %s', (fileType, icon, label) => {
    expect(getDocumentIconName(fileType)).toBe(icon);
    expect(getDocumentDisplayName({ title: 'Notes', fileType })).toBe(label);
  });

  it('the tile menu has open, download, rename and a dangerous delete, in that order', () => {
    const onAction = vi.fn();
    const entries = buildDocumentMenuItems(item('a', 'A', 'txt'), onAction);
    expect(entries.map((e) => [e.id, e.label, !!e.danger])).toEqual([
      ['open', '打开', false],
      ['download', '下载', false],
      ['rename', '重命名', false],
      ['delete', '删除', true],
    ]);
    entries[3].onClick!();
    expect(onAction).toHaveBeenCalledWith('delete');
  });
});

describe('UnifiedKnowledgeManager', () => {
  it('shows one level at a time; opening a folder enters it and the back button leaves it', async () => {
    await showPage([item('d1', 'Notes', 'txt'), item('f1', 'Plans', 'folder'), item('d2', 'Inner', 'docx', 'f1')]);
    expect(labels()).toEqual(['Notes.txt', 'Plans']);
    expect(tile('Notes.txt').querySelector('[data-icon="document-txt"]')).not.toBeNull();
    expect(screen.queryByTestId('knowledge-back')).toBeNull();

    fireEvent.doubleClick(tile('Plans'));
    expect(labels()).toEqual(['Inner.docx']);
    expect(useNavigationStore.getState().knowledgeFolder).toEqual({ isInFolder: true, folderId: 'f1', folderName: 'Plans' });
    expect(screen.getByTestId('knowledge-back').textContent).toBe('‹');

    // The navigation store's back steps the trail back like the button.
    act(() => useNavigationStore.getState().exitKnowledgeFolder());
    expect(labels()).toEqual(['Notes.txt', 'Plans']);
    chooseTileEntry('Plans', '打开');
    expect(labels()).toEqual(['Inner.docx']);
    fireEvent.click(screen.getByTestId('knowledge-back'));
    expect(labels()).toEqual(['Notes.txt', 'Plans']);
    expect(screen.queryByTestId('knowledge-back')).toBeNull();
  });

  it('a right click on a tile opens only its menu; on the free page the page menu has new and upload', async () => {
    await showPage([item('f1', 'Plans', 'folder')]);
    fireEvent.contextMenu(within(tile('Plans')).getByTestId('document-icon'), { clientX: 5, clientY: 5 });
    expect(screen.getAllByRole('menuitem').map((m) => m.textContent)).toEqual(['打开', '下载', '重命名', '删除']);
    fireEvent.keyDown(document, { key: 'Escape' });
    fireEvent.contextMenu(page(), { clientX: 5, clientY: 5 });
    expect(screen.getAllByRole('menuitem').map((m) => m.textContent)).toEqual(['新建›', '上传文件']);
    fireEvent.mouseEnter(screen.getByRole('menuitem', { name: '新建›' }));
    expect(screen.getAllByRole('menuitem').map((m) => m.textContent)).toEqual(['新建›', '文本文档', 'Word 文档', '文件夹', '上传文件']);
  });

  it('creates and uploads at the level shown; new items appear through the change notice', async () => {
    const changed = await showPage([item('f1', 'Plans', 'folder')]);
    choosePageEntry('文本文档');
    await waitFor(() => expect(labels()).toHaveLength(2));
    expect(labels()[0]).toMatch(/^新建文本文档_\d+\.txt$/);
    expect(changed).toHaveBeenCalled();

    fireEvent.doubleClick(tile('Plans'));
    host.on('open_document_dialog', () => JSON.stringify({ content: 'pic', fileType: 'png', filename: 'a.png', path: '/p/a.png' }));
    choosePageEntry('Word 文档');
    choosePageEntry('文件夹');
    choosePageEntry('上传文件');
    await waitFor(() => expect(labels()).toHaveLength(3));
    const inner = index().filter((i) => i.parentId === 'f1');
    expect(inner.map((i) => i.fileType).sort()).toEqual(['docx', 'folder', 'txt']);
    expect(inner.find((i) => i.fileType === 'txt')!.title).toBe('a.png');
    expect(host.callsOf('create_folder').at(-1)!.args.folderPath).toMatch(new RegExp(`^${user}/knowledge/f1/\\d+_新建文件夹_\\d+$`));
  });

  it('a failed creation or upload is reported with the answer text and the page context', async () => {
    await showPage([item('d1', 'Notes', 'txt')]);
    host.fail('save_data', 'disk full', (a) => a.key.includes('/doc_'));
    host.fail('open_document_dialog', '用户取消选择');
    choosePageEntry('文本文档');
    choosePageEntry('上传文件');
    await waitFor(() => expect(reports('UnifiedKnowledgeManager')).toHaveLength(2));
    expect(reports('UnifiedKnowledgeManager')).toEqual(
      expect.arrayContaining([
        ['Failed to upload document', 'uploadDocument', false],
        [expect.any(String), 'createDocument', false],
      ]),
    );
    const created = vi
      .mocked(handleError)
      .mock.calls.find(([, o]) => o?.context?.action === 'createDocument' && o.context.source === 'UnifiedKnowledgeManager')!;
    expect(created[1]!.context).toEqual({ source: 'UnifiedKnowledgeManager', action: 'createDocument', type: 'txt' });
    expect(labels()).toEqual(['Notes.txt']);
  });

  it.each([
    ['the same title', 'Notes', 'Notes'],
    ['blanks only', '   ', 'Notes'],
    ['a padded new title', '  Plan  ', 'Plan'],
  ])('renaming to %s', async (_case, typed, stored) => {
    await showPage([item('d1', 'Notes', 'txt')]);
    chooseTileEntry('Notes.txt', '重命名');
    const input = screen.getByRole('textbox') as HTMLInputElement;
    expect(document.activeElement).toBe(input);
    fireEvent.change(input, { target: { value: typed } });
    fireEvent.keyDown(input, { key: 'Enter' });
    fireEvent.blur(input);
    expect(screen.queryByRole('textbox')).toBeNull();
    await waitFor(() => expect(labels()).toEqual([`${stored}.txt`]));
    expect(index()[0].title).toBe(stored);
    const writes = host.callsOf('save_data').filter((c) => c.args.key.endsWith('index.json')).length;
    expect(writes).toBe(stored === 'Notes' ? 0 : 1);
  });

  it('Escape during a rename puts the title back and makes no call', async () => {
    await showPage([item('f1', 'Plans', 'folder')]);
    chooseTileEntry('Plans', '重命名');
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'Other' } });
    fireEvent.keyDown(screen.getByRole('textbox'), { key: 'Escape' });
    expect(labels()).toEqual(['Plans']);
    chooseTileEntry('Plans', '重命名');
    expect((screen.getByRole('textbox') as HTMLInputElement).value).toBe('Plans');
    fireEvent.blur(screen.getByRole('textbox'));
    expect(host.callsOf('save_data')).toHaveLength(0);
  });

  it('opens and downloads with the enclosing folder ids as the folder path and the current content', async () => {
    host
      .on('open_document_file', () => null)
      .on('save_document_dialog', () => null)
      .on('download_folder', () => '/home/u/Downloads/A');
    await showPage([
      item('top', 'Top', 'txt'),
      item('f1', 'A', 'folder'),
      item('f2', 'B', 'folder', 'f1'),
      item('deep', 'Deep', 'docx', 'f2'),
    ]);
    host.write(`${user}/knowledge/f1/f2/doc_deep.docx`, 'rewritten');
    const device = user.slice('user_'.length);
    chooseTileEntry('Top.txt', '打开');
    chooseTileEntry('A', '下载');
    fireEvent.doubleClick(tile('A'));
    fireEvent.doubleClick(tile('B'));
    fireEvent.doubleClick(tile('Deep.docx'));
    chooseTileEntry('Deep.docx', '下载');
    await waitFor(() => expect(host.callsOf('save_document_dialog')).toHaveLength(1));
    expect(host.callsOf('open_document_file').map((c) => c.args)).toEqual([
      { documentId: 'top', userId: device, extension: '.txt', parentId: null },
      { documentId: 'deep', userId: device, extension: '.docx', parentId: 'f1/f2' },
    ]);
    expect(host.callsOf('download_folder').map((c) => c.args)).toEqual([
      { folderId: 'f1', folderName: 'A', userId: device, parentId: null },
    ]);
    expect(host.callsOf('save_document_dialog')[0].args).toEqual({
      documentId: 'deep',
      content: 'rewritten',
      suggestedName: 'Deep',
      extension: '.docx',
    });
  });

  it('failures of open and download are reported by the hook with their action names, none on screen', async () => {
    host.fail('open_document_file', '打开文件失败: no application').fail('download_folder', '用户取消选择');
    await showPage([item('d1', 'Notes', 'txt'), item('f1', 'Plans', 'folder')]);
    chooseTileEntry('Notes.txt', '打开');
    chooseTileEntry('Plans', '下载');
    await waitFor(() => expect(reports('useUnifiedDocuments')).toHaveLength(2));
    expect(reports('useUnifiedDocuments')).toEqual([
      ['打开文件失败: no application', 'openItem', false],
      ['用户取消选择', 'downloadFolder', false],
    ]);
  });

  it('delete removes the folder with its children; a failed delete is reported twice, the second with a notification', async () => {
    host.on('delete_folder', () => null);
    await showPage([item('d1', 'Notes', 'txt'), item('f1', 'Plans', 'folder'), item('d2', 'Inner', 'txt', 'f1')]);
    chooseTileEntry('Plans', '删除');
    await waitFor(() => expect(labels()).toEqual(['Notes.txt']));
    expect(index().map((i) => i.id)).toEqual(['d1']);
    host.fail('save_data', 'disk full', (a) => a.key.endsWith('index.json'));
    chooseTileEntry('Notes.txt', '删除');
    await waitFor(() => expect(reports('UnifiedKnowledgeManager')).toHaveLength(1));
    expect(reports('useUnifiedDocuments')).toEqual([[expect.anything(), 'deleteItem', false]]);
    expect(reports('UnifiedKnowledgeManager')).toEqual([[expect.anything(), 'deleteItem', true]]);
  });

  it('a change made elsewhere reloads the list and tells the root; a failed reload keeps the list', async () => {
    const changed = await showPage([item('d1', 'Notes', 'txt')]);
    await act(() => KnowledgeService.createDocument({ title: 'Fresh' }));
    await waitFor(() => expect(labels()).toEqual(['Fresh.txt', 'Notes.txt']));
    expect(changed).toHaveBeenCalledTimes(1);

    vi.spyOn(KnowledgeService, 'listDocuments').mockRejectedValueOnce(new Error('read failed'));
    act(() => documentEventManager.notify());
    await waitFor(() => expect(reports('useUnifiedDocuments')).toEqual([['read failed', 'reloadDocuments', false]]));
    expect(changed).toHaveBeenCalledTimes(2);
    expect(labels()).toEqual(['Fresh.txt', 'Notes.txt']);
  });
});

describe('DocumentGrid of a large folder', () => {
  const many = Array.from({ length: 1000 }, (_, i) => item(`i${i}`, `D${i}`, 'txt'));

  // jsdom lays nothing out: tiles 100 px high in a 700 px scroller whose grid moves as it scrolls,
  // the grid `width` px wide (0: not measured).
  async function showGrid(width = 0) {
    const { DocumentGrid } = await import('./DocumentGrid');
    vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockImplementation(function (this: HTMLElement) {
      return this.dataset.testid === 'document-item' ? 100 : 0;
    });
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(700);
    vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockImplementation(function (this: HTMLElement) {
      return this.dataset.testid === 'document-grid' ? width : 0;
    });
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      const top = this.dataset.testid === 'document-grid' ? -this.parentElement!.scrollTop : 0;
      return { top, left: 0, right: 0, bottom: 0, width: 0, height: 0, x: 0, y: top, toJSON: () => ({}) };
    });
    const f = () => undefined;
    render(
      <div data-testid="scroller">
        <DocumentGrid documents={many} onDelete={f} onRename={f} onOpen={f} onDownload={f} />
      </div>,
    );
    return screen.getByTestId('document-grid');
  }

  it('keeps only the rows in and near view in the page, padding for the rest, and follows the scroll', async () => {
    const grid = await showGrid();
    // 700 px of 112 px rows: 7 rows in view, 2 below, 8 tiles a row.
    expect(labels()).toHaveLength(72);
    expect(labels()[0]).toBe('D0.txt');
    expect(grid.style.paddingTop).toBe('0px');
    expect(grid.style.paddingBottom).toBe(`${(125 - 9) * 112}px`);

    const scroller = screen.getByTestId('scroller');
    scroller.scrollTop = 124 * 112;
    act(() => void scroller.dispatchEvent(new Event('scroll')));
    expect(labels().at(-1)).toBe('D999.txt');
    expect(labels()).not.toContain('D0.txt');
    expect(grid.style.paddingBottom).toBe('0px');
    expect(parseInt(grid.style.paddingTop)).toBe((124 - 2) * 112);
  });

  it('a narrow page shows as many columns as fit, and the rows kept follow that count', async () => {
    // 500 px: five tiles of their full 80 px and four 12 px gaps fit, six do not.
    const grid = await showGrid(500);
    expect(grid.style.gridTemplateColumns).toBe('repeat(5, minmax(0, 1fr))');
    expect(labels()).toHaveLength(9 * 5);
    expect(grid.style.paddingBottom).toBe(`${(Math.ceil(1000 / 5) - 9) * 112}px`);
  });
});
