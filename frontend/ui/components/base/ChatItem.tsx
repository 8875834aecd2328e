import { memo, useCallback, useRef, type MouseEvent } from 'react';
import { styleFactory } from '../../styles/StyleFactory';
import { ContextMenu, type ContextMenuItem } from './ContextMenu';
import { isComposingKey } from './imeComposition';
import { useChatItemState } from './useChatItemState';
import { useHover } from './useHover';

export interface ChatItemProps {
  id: string;
  title: string;
  isActive: boolean;
  onSelect: (id: string) => void;
  onRename: (id: string, title: string) => Promise<void> | void;
  onDelete: (id: string) => Promise<void> | void;
  onDoubleClick?: (e: MouseEvent) => void;
}

function ChatItemImpl({ id, title, isActive, onSelect, onRename, onDelete, onDoubleClick }: ChatItemProps) {
  const state = useChatItemState();
  const { isHovered, bind } = useHover();
  // One rename session ends once: Enter, blur and Escape may all arrive for it.
  const ended = useRef(false);
  const s = styleFactory.createChatItemStyles();

  const commit = useCallback(async () => {
    if (ended.current) return;
    ended.current = true;
    try {
      const trimmed = state.newTitle.trim();
      if (trimmed && state.newTitle !== title) await onRename(id, trimmed);
    } finally {
      state.cancelRenaming();
    }
  }, [state, title, id, onRename]);

  const items: ContextMenuItem[] = [
    {
      id: 'rename',
      label: '重命名',
      onClick: () => {
        ended.current = false;
        state.startRenaming(title);
      },
    },
    { id: 'delete', label: '删除', danger: true, onClick: () => void onDelete(id) },
  ];

  const rowStyle = {
    ...s.mainContainer,
    ...(isActive ? s.activeContainer : s.inactiveContainer),
    ...(isHovered && !isActive ? s.hoverContainer : {}),
    position: 'relative' as const,
  };

  return (
    <div
      style={rowStyle}
      data-testid="chat-item"
      data-id={id}
      onClick={() => onSelect(id)}
      onDoubleClick={(e) => onDoubleClick?.(e)}
      onContextMenu={(e) => {
        e.preventDefault();
        e.stopPropagation();
        state.showContextMenuAt({ x: e.clientX, y: e.clientY });
      }}
      {...bind}
    >
      {state.isRenaming ? (
        <input
          autoFocus
          style={{ ...s.inputField, ...s.focusInputField }}
          value={state.newTitle}
          onChange={(e) => state.updateNewTitle(e.target.value)}
          onClick={(e) => e.stopPropagation()}
          onKeyDown={(e) => {
            if (isComposingKey(e)) return;
            if (e.key === 'Enter') {
              e.preventDefault();
              void commit();
            } else if (e.key === 'Escape') {
              e.preventDefault();
              ended.current = true;
              state.cancelRenaming();
            }
          }}
          onBlur={() => void commit()}
        />
      ) : (
        <span style={s.titleText}>{title}</span>
      )}
      <ContextMenu items={items} visible={state.showContextMenu} position={state.contextMenuPosition} onClose={state.hideContextMenu} />
    </div>
  );
}

export const ChatItem = memo(ChatItemImpl);
ChatItem.displayName = 'ChatItem';
