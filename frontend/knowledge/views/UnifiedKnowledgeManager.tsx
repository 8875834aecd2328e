// The knowledge page: one folder level as a grid of tiles, a back button inside folders,
// and a page menu that creates and uploads at the level shown.
import { useCallback, useState, type CSSProperties, type MouseEvent } from 'react';
import { handleError } from '../../data/errors/ErrorHandlingService';
import { ContextMenu, type ContextMenuItem } from '../../ui/components/base/ContextMenu';
import { useHover } from '../../ui/components/base/useHover';
import { styleFactory } from '../../ui/styles/StyleFactory';
import { DocumentGrid } from './DocumentGrid';
import type { KnowledgeItem } from '../types';
import { useKnowledgeOperations } from '../useKnowledgeOperations';
import { useUnifiedDocuments } from './useUnifiedDocuments';

export interface UnifiedKnowledgeManagerProps {
  onDocumentsChanged?: () => void;
}

const pageReport = (error: unknown, action: string, extra: Record<string, unknown> = {}, showToast = false) =>
  handleError(error, {
    showToast,
    logToConsole: true,
    context: { source: 'UnifiedKnowledgeManager', action, ...extra },
  });

function BackButton({ onClick }: { onClick: () => void }) {
  const hover = useHover();
  const style: CSSProperties = {
    position: 'absolute',
    top: 0,
    right: '250px',
    width: '50px',
    height: '32px',
    display: 'flex',
    alignItems: 'center',
    justifyContent: 'center',
    cursor: 'pointer',
    zIndex: 1000,
    backgroundColor: hover.isHovered ? 'rgba(0, 0, 0, 0.15)' : 'transparent',
    transition: 'background-color 0.15s ease',
  };
  return (
    <div style={style} onClick={onClick} data-testid="knowledge-back" {...hover.bind}>
      <span style={{ fontSize: '22px', fontWeight: 500, color: 'rgba(100,100,100,1)', transform: 'translateY(-3px)' }}>‹</span>
    </div>
  );
}

export function UnifiedKnowledgeManager({ onDocumentsChanged }: UnifiedKnowledgeManagerProps) {
  const operations = useKnowledgeOperations();
  const { allItems, loading, folderPath, goBack, deleteItem, renameItem, openItem, downloadItem } = useUnifiedDocuments({
    onDocumentsChanged,
  });
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const container = styleFactory.createModelContainerStyles();
  const currentFolder = folderPath.length ? folderPath[folderPath.length - 1].id : null;

  const onContextMenu = (e: MouseEvent) => {
    e.preventDefault();
    setMenu({ x: e.clientX, y: e.clientY });
  };

  const settle = async (action: string, run: () => Promise<{ success: boolean; error?: string }>, extra?: Record<string, unknown>) => {
    const answer = await run();
    if (!answer.success) pageReport(new Error(answer.error), action, extra);
  };

  const menuItems: ContextMenuItem[] = [
    {
      id: 'new',
      label: '新建',
      children: [
        {
          id: 'new-txt',
          label: '文本文档',
          onClick: () => void settle('createDocument', () => operations.createDocument('txt', currentFolder), { type: 'txt' }),
        },
        {
          id: 'new-docx',
          label: 'Word 文档',
          onClick: () => void settle('createDocument', () => operations.createDocument('docx', currentFolder), { type: 'docx' }),
        },
        {
          id: 'new-folder',
          label: '文件夹',
          onClick: () => void settle('createFolder', () => operations.createFolder(currentFolder)),
        },
      ],
    },
    { id: 'upload', label: '上传文件', onClick: () => void settle('uploadDocument', () => operations.uploadDocument(currentFolder)) },
  ];

  const find = useCallback((id: string) => allItems.find((item) => item.id === id), [allItems]);

  const onDelete = useCallback(
    async (id: string) => {
      const item = find(id);
      if (!item) return;
      try {
        await deleteItem(id, item.fileType);
      } catch (error) {
        pageReport(error, 'deleteItem', {}, true);
      }
    },
    [find, deleteItem],
  );

  const onRename = useCallback(
    (id: string, title: string) => {
      const item = find(id);
      if (item) renameItem(id, title, item.fileType).catch(() => undefined);
    },
    [find, renameItem],
  );

  // Their failures are reported by the hook.
  const onOpen = useCallback((item: KnowledgeItem) => void openItem(item).catch(() => undefined), [openItem]);
  const onDownload = useCallback((item: KnowledgeItem) => void downloadItem(item).catch(() => undefined), [downloadItem]);

  if (loading) {
    return (
      <div style={container.wrapper} data-testid="knowledge-manager">
        <div style={container.content} />
      </div>
    );
  }

  return (
    <div
      style={{ ...container.wrapper, position: 'relative', flex: 1, minHeight: 0 }}
      onContextMenu={onContextMenu}
      data-testid="knowledge-manager"
    >
      {folderPath.length > 0 ? <BackButton onClick={goBack} /> : null}
      <div style={container.content}>
        {/* A folder entered starts again from its first tiles. */}
        <DocumentGrid
          key={currentFolder ?? ''}
          documents={allItems}
          onDelete={onDelete}
          onRename={onRename}
          onOpen={onOpen}
          onDownload={onDownload}
        />
      </div>
      <ContextMenu items={menuItems} visible={menu !== null} position={menu ?? { x: 0, y: 0 }} onClose={() => setMenu(null)} />
    </div>
  );
}

export default UnifiedKnowledgeManager;
