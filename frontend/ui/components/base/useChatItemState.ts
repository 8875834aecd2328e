import { useCallback, useState } from 'react';
import type { MenuPosition } from './ContextMenu';

// View state of one conversation row: inline rename and its context menu.
export function useChatItemState() {
  const [isRenaming, setIsRenaming] = useState(false);
  const [newTitle, setNewTitle] = useState('');
  const [showContextMenu, setShowContextMenu] = useState(false);
  const [contextMenuPosition, setContextMenuPosition] = useState<MenuPosition>({ x: 0, y: 0 });

  const startRenaming = useCallback((title: string) => {
    setIsRenaming(true);
    setNewTitle(title);
  }, []);
  const cancelRenaming = useCallback(() => setIsRenaming(false), []);
  const updateNewTitle = useCallback((text: string) => setNewTitle(text), []);
  const showContextMenuAt = useCallback((position: MenuPosition) => {
    setContextMenuPosition(position);
    setShowContextMenu(true);
  }, []);
  const hideContextMenu = useCallback(() => setShowContextMenu(false), []);

  return {
    isRenaming,
    newTitle,
    showContextMenu,
    contextMenuPosition,
    startRenaming,
    cancelRenaming,
    updateNewTitle,
    showContextMenuAt,
    hideContextMenu,
  };
}
