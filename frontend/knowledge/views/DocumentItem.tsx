// One knowledge tile: icon, label (or the rename field) and its own right-click menu.
import { memo, useEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';
import { ContextMenu } from '../../ui/components/base/ContextMenu';
import { Icon } from '../../ui/components/base/Icon';
import { useHover } from '../../ui/components/base/useHover';
import { styleFactory } from '../../ui/styles/StyleFactory';
import { buildDocumentMenuItems, getDocumentDisplayName, getDocumentIconName, type DocumentAction } from './documentTile';
import type { KnowledgeItem } from '../types';

export interface DocumentItemProps {
  document: KnowledgeItem;
  onDelete: (id: string) => void;
  onRename: (id: string, title: string) => void;
  onDoubleClick: () => void;
  onOpen: () => void;
  onDownload: () => void;
}

export const DocumentItem = memo(function DocumentItem({
  document,
  onDelete,
  onRename,
  onDoubleClick,
  onOpen,
  onDownload,
}: DocumentItemProps) {
  const [renaming, setRenaming] = useState(false);
  const [renameText, setRenameText] = useState(document.title);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const hover = useHover();
  const input = useRef<HTMLInputElement | null>(null);
  // Escape ends renaming, and the blur that follows must not commit.
  const cancelled = useRef(false);
  const s = styleFactory.createDocumentItemStyles();

  useEffect(() => {
    if (renaming) input.current?.focus();
  }, [renaming]);

  const openMenu = (e: MouseEvent) => {
    e.preventDefault();
    e.stopPropagation();
    setMenu({ x: e.clientX, y: e.clientY });
  };

  const onAction = (action: DocumentAction) => {
    if (action === 'rename') {
      cancelled.current = false;
      setRenaming(true);
    } else if (action === 'delete') onDelete(document.id);
    else if (action === 'open') onOpen();
    else onDownload();
  };

  const commit = () => {
    if (cancelled.current) return;
    const trimmed = renameText.trim();
    if (trimmed && renameText !== document.title) onRename(document.id, trimmed);
    setRenaming(false);
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') {
      commit();
      cancelled.current = true;
    } else if (e.key === 'Escape') {
      cancelled.current = true;
      setRenameText(document.title);
      setRenaming(false);
    }
  };

  return (
    <div
      data-testid="document-item"
      style={{ ...s.container, ...(hover.isHovered ? s.containerHovered : {}) }}
      onDoubleClick={onDoubleClick}
      {...hover.bind}
    >
      <div style={s.iconContainer} onContextMenu={openMenu} data-testid="document-icon">
        <Icon name={getDocumentIconName(document.fileType)} size={65} />
      </div>
      {renaming ? (
        <input
          ref={input}
          style={s.cardInputField}
          value={renameText}
          onChange={(e) => setRenameText(e.target.value)}
          onKeyDown={onKeyDown}
          onBlur={commit}
          onContextMenu={openMenu}
          onDoubleClick={(e) => e.stopPropagation()}
        />
      ) : (
        <div style={s.cardTitleText} onContextMenu={openMenu} data-testid="document-label">
          {getDocumentDisplayName(document)}
        </div>
      )}
      {/* Mounted only while open: a large grid carries no idle menus. */}
      {menu ? (
        <ContextMenu items={buildDocumentMenuItems(document, onAction)} visible position={menu} onClose={() => setMenu(null)} />
      ) : null}
    </div>
  );
});
