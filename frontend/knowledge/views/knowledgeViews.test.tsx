import '../../ui/testing';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { handleError } from '../../data/errors/ErrorHandlingService';
import { buildDocumentMenuItems, getDocumentDisplayName, getDocumentIconName } from './documentTile';
import * as deps from './knowledgeDeps';
import type { KnowledgeItem } from './knowledgeDeps';
import { UnifiedKnowledgeManager } from './UnifiedKnowledgeManager';

vi.mock('../../data/errors/ErrorHandlingService', async (orig) => ({
  ...(await orig<typeof import('../../data/errors/ErrorHandlingService')>()),
  handleError: vi.fn(),
}));

// The data layer as the views see it: an in-memory list, spies for every call.
const fake = vi.hoisted(() => {
  const state = { items: [] as unknown[], subscribers: new Set<() => void>() };
  const nav = { registerKnowledgeBackCallback: vi.fn(), enterKnowledgeFolder: vi.fn(), setCurrentView: vi.fn() };
  const ops = { uploadDocument: vi.fn(), createDocument: vi.fn(), createFolder: vi.fn() };
  return { state, nav, ops };
});

vi.mock('./knowledgeDeps', () => {
  const { state, nav, ops } = fake;
  const items = () => state.items as KnowledgeItem[];
  const pathOf = (id: string | undefined): string[] => {
    const f = items().find((i) => i.id === id && i.fileType === 'folder');
    return f ? [...pathOf(f.parentId), f.id] : [];
  };
  return {
    KnowledgeService: {
      listDocuments: vi.fn(async () => [...items()]),
      deleteResource: vi.fn(async () => undefined),
      renameResource: vi.fn(async () => undefined),
    },
    documentFolderService: {
      buildFolderPath: vi.fn(async (id: string) => pathOf(id).join('/')),
      getDocument: vi.fn(async (id: string) => ({ ...items().find((i) => i.id === id), content: `current ${id}` })),
    },
    documentFileService: {
      openDocument: vi.fn(async () => undefined),
      downloadDocument: vi.fn(async () => undefined),
      downloadFolder: vi.fn(async () => '/home/u/Downloads/copy'),
    },
    documentEventManager: {
      subscribe: (cb: () => void) => {
        state.subscribers.add(cb);
        return () => state.subscribers.delete(cb);
      },
    },
    useKnowledgeOperations: () => ops,
    useNavigationStore: { getState: () => nav },
  };
});

const item = (id: string, title: string, fileType: string, parentId?: string): KnowledgeItem => ({
  id,
  title,
  fileType,
  createdAt: '2024-01-01T00:00:00.000Z',
  updatedAt: '2024-01-01T00:00:00.000Z',
  ...(parentId ? { parentId } : {}),
});

const errorMock = vi.mocked(handleError);
const labelOf = (t: HTMLElement) => within(t).queryByTestId('document-label')?.textContent;
const labels = () => screen.getAllByTestId('document-item').map(labelOf);
const tile = (label: string) => screen.getAllByTestId('document-item').find((t) => labelOf(t) === label)!;

async function showPage(items: KnowledgeItem[], onDocumentsChanged = vi.fn()) {
  fake.state.items = items;
  render(<UnifiedKnowledgeManager onDocumentsChanged={onDocumentsChanged} />);
  await screen.findAllByTestId('document-item');
  return onDocumentsChanged;
}

function chooseTileEntry(label: string, entry: string) {
  fireEvent.contextMenu(within(tile(label)).getByTestId('document-icon'), { clientX: 5, clientY: 5 });
  fireEvent.click(screen.getByRole('menuitem', { name: entry }));
}

beforeEach(() => {
  vi.clearAllMocks();
  fake.state.subscribers.clear();
  for (const op of Object.values(fake.ops)) op.mockResolvedValue({ success: true, documentId: 'x' });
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
    expect(fake.nav.enterKnowledgeFolder).toHaveBeenLastCalledWith('f1', 'Plans');
    expect(screen.getByTestId('knowledge-back').textContent).toBe('‹');

    // The navigation store's back callback steps the trail back like the button.
    const back = fake.nav.registerKnowledgeBackCallback.mock.calls.at(-1)![0] as () => void;
    act(() => back());
    expect(labels()).toEqual(['Notes.txt', 'Plans']);
    chooseTileEntry('Plans', '打开');
    expect(labels()).toEqual(['Inner.docx']);
    fireEvent.click(screen.getByTestId('knowledge-back'));
    expect(labels()).toEqual(['Notes.txt', 'Plans']);
    expect(screen.queryByTestId('knowledge-back')).toBeNull();
  });

  it('a right click on a tile opens only its menu; on the free page the page menu creates at the level shown', async () => {
    await showPage([item('f1', 'Plans', 'folder'), item('d2', 'Inner', 'txt', 'f1')]);
    fireEvent.contextMenu(within(tile('Plans')).getByTestId('document-icon'), { clientX: 5, clientY: 5 });
    expect(screen.getAllByRole('menuitem').map((m) => m.textContent)).toEqual(['打开', '下载', '重命名', '删除']);
    fireEvent.keyDown(document, { key: 'Escape' });

    fireEvent.contextMenu(screen.getByTestId('knowledge-manager'), { clientX: 5, clientY: 5 });
    expect(screen.getAllByRole('menuitem').map((m) => m.textContent)).toEqual(['新建›', '上传文件']);
    fireEvent.mouseEnter(screen.getByRole('menuitem', { name: '新建›' }));
    expect(screen.getAllByRole('menuitem').map((m) => m.textContent)).toEqual(['新建›', '文本文档', 'Word 文档', '文件夹', '上传文件']);
    fireEvent.click(screen.getByRole('menuitem', { name: '文本文档' }));
    expect(fake.ops.createDocument).toHaveBeenLastCalledWith('txt', null);

    fireEvent.doubleClick(tile('Plans'));
    const cases: [string, ReturnType<typeof vi.fn>, unknown[]][] = [
      ['Word 文档', fake.ops.createDocument, ['docx', 'f1']],
      ['文件夹', fake.ops.createFolder, ['f1']],
      ['上传文件', fake.ops.uploadDocument, ['f1']],
    ];
    for (const [entry, op, args] of cases) {
      fireEvent.contextMenu(screen.getByTestId('knowledge-manager'), { clientX: 5, clientY: 5 });
      fireEvent.mouseEnter(screen.getByRole('menuitem', { name: '新建›' }));
      fireEvent.click(screen.getByRole('menuitem', { name: entry }));
      expect(op).toHaveBeenLastCalledWith(...args);
    }
  });

  it('a failed creation is reported with the answer text and the page context', async () => {
    await showPage([item('d1', 'Notes', 'txt')]);
    fake.ops.createDocument.mockResolvedValue({ success: false, error: 'disk full' });
    fake.ops.uploadDocument.mockResolvedValue({ success: false, error: 'Failed to upload document' });
    for (const [entry, sub] of [['文本文档', true], ['上传文件', false]] as const) {
      fireEvent.contextMenu(screen.getByTestId('knowledge-manager'), { clientX: 5, clientY: 5 });
      if (sub) fireEvent.mouseEnter(screen.getByRole('menuitem', { name: '新建›' }));
      fireEvent.click(screen.getByRole('menuitem', { name: entry }));
    }
    await waitFor(() => expect(errorMock).toHaveBeenCalledTimes(2));
    const [[e1, o1], [e2, o2]] = errorMock.mock.calls as [Error, Record<string, unknown>][];
    expect(e1.message).toBe('disk full');
    expect(o1).toEqual({ showToast: false, logToConsole: true, context: { source: 'UnifiedKnowledgeManager', action: 'createDocument', type: 'txt' } });
    expect(e2.message).toBe('Failed to upload document');
    expect(o2.context).toEqual({ source: 'UnifiedKnowledgeManager', action: 'uploadDocument' });
  });

  it.each([
    ['the same title', 'Notes', null],
    ['blanks only', '   ', null],
    ['a padded new title', '  Plan  ', 'Plan'],
  ])('renaming to %s', async (_case, typed, expected) => {
    await showPage([item('d1', 'Notes', 'txt')]);
    chooseTileEntry('Notes.txt', '重命名');
    const input = screen.getByRole('textbox') as HTMLInputElement;
    expect(document.activeElement).toBe(input);
    fireEvent.change(input, { target: { value: typed } });
    fireEvent.keyDown(input, { key: 'Enter' });
    fireEvent.blur(input);
    const { KnowledgeService } = vi.mocked(deps);
    if (expected) expect(KnowledgeService.renameResource).toHaveBeenCalledExactlyOnceWith({ id: 'd1', type: 'document', new_name: expected });
    else expect(KnowledgeService.renameResource).not.toHaveBeenCalled();
    expect(screen.queryByRole('textbox')).toBeNull();
  });

  it('Escape during a rename puts the title back and makes no call', async () => {
    await showPage([item('f1', 'Plans', 'folder')]);
    chooseTileEntry('Plans', '重命名');
    const input = screen.getByRole('textbox') as HTMLInputElement;
    fireEvent.change(input, { target: { value: 'Other' } });
    fireEvent.keyDown(input, { key: 'Escape' });
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(labels()).toEqual(['Plans']);
    chooseTileEntry('Plans', '重命名');
    expect((screen.getByRole('textbox') as HTMLInputElement).value).toBe('Plans');
    fireEvent.blur(screen.getByRole('textbox'));
    expect(vi.mocked(deps).KnowledgeService.renameResource).not.toHaveBeenCalled();
  });

  it('opens and downloads with the enclosing folder ids as the folder path', async () => {
    const { documentFileService } = vi.mocked(deps);
    await showPage([
      item('top', 'Top', 'txt'),
      item('f1', 'A', 'folder'),
      item('f2', 'B', 'folder', 'f1'),
      item('deep', 'Deep', 'docx', 'f2'),
    ]);
    chooseTileEntry('Top.txt', '打开');
    await waitFor(() => expect(documentFileService.openDocument).toHaveBeenLastCalledWith('top', '.txt', undefined));
    chooseTileEntry('A', '下载');
    await waitFor(() => expect(documentFileService.downloadFolder).toHaveBeenLastCalledWith('f1', 'A', undefined));

    fireEvent.doubleClick(tile('A'));
    fireEvent.doubleClick(tile('B'));
    fireEvent.doubleClick(tile('Deep.docx'));
    await waitFor(() => expect(documentFileService.openDocument).toHaveBeenLastCalledWith('deep', '.docx', 'f1/f2'));
    chooseTileEntry('Deep.docx', '下载');
    // The content saved is the content file's current text, not the index's creation text.
    await waitFor(() =>
      expect(documentFileService.downloadDocument).toHaveBeenLastCalledWith('deep', 'current deep', 'Deep', '.docx'),
    );
  });

  it('failures of open and download are reported by the hook with their action names', async () => {
    const { documentFileService } = vi.mocked(deps);
    documentFileService.openDocument.mockRejectedValueOnce('用户取消选择');
    documentFileService.downloadFolder.mockRejectedValueOnce('用户取消选择');
    await showPage([item('d1', 'Notes', 'txt'), item('f1', 'Plans', 'folder')]);
    chooseTileEntry('Notes.txt', '打开');
    chooseTileEntry('Plans', '下载');
    await waitFor(() => expect(errorMock).toHaveBeenCalledTimes(2));
    expect(errorMock.mock.calls.map(([e, o]) => [e, o!.context!.action, o!.showToast])).toEqual([
      ['用户取消选择', 'openItem', false],
      ['用户取消选择', 'downloadFolder', false],
    ]);
  });

  it('delete passes the resource type; a failed delete is reported twice, the second with a notification', async () => {
    const { KnowledgeService } = vi.mocked(deps);
    await showPage([item('d1', 'Notes', 'txt'), item('f1', 'Plans', 'folder')]);
    chooseTileEntry('Plans', '删除');
    await waitFor(() => expect(KnowledgeService.deleteResource).toHaveBeenCalledWith({ id: 'f1', type: 'folder' }));
    KnowledgeService.deleteResource.mockRejectedValueOnce(new Error('Document not found'));
    chooseTileEntry('Notes.txt', '删除');
    await waitFor(() => expect(errorMock).toHaveBeenCalledTimes(2));
    expect(KnowledgeService.deleteResource).toHaveBeenLastCalledWith({ id: 'd1', type: 'document' });
    expect(errorMock.mock.calls.map(([, o]) => [o!.context, o!.showToast])).toEqual([
      [{ source: 'useUnifiedDocuments', action: 'deleteItem' }, false],
      [{ source: 'UnifiedKnowledgeManager', action: 'deleteItem' }, true],
    ]);
  });

  it('a change notification reloads the list and tells the root; a failed reload keeps the list', async () => {
    const changed = await showPage([item('d1', 'Notes', 'txt')]);
    fake.state.items = [item('d2', 'Fresh', 'txt'), item('d1', 'Notes', 'txt')];
    act(() => fake.state.subscribers.forEach((cb) => cb()));
    await waitFor(() => expect(labels()).toEqual(['Fresh.txt', 'Notes.txt']));
    expect(changed).toHaveBeenCalledTimes(1);

    vi.mocked(deps).KnowledgeService.listDocuments.mockRejectedValueOnce(new Error('boom'));
    act(() => fake.state.subscribers.forEach((cb) => cb()));
    await waitFor(() => expect(errorMock.mock.calls[0]?.[1]?.context).toEqual({ source: 'useUnifiedDocuments', action: 'reloadDocuments' }));
    expect(labels()).toEqual(['Fresh.txt', 'Notes.txt']);
    expect(changed).toHaveBeenCalledTimes(2);
  });
});
