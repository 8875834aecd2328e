import { memo, type MouseEvent } from 'react';
import { useChatStore } from '../../../data/chat/chatStore';
import { handleError } from '../../../data/errors/ErrorHandlingService';
import { useUIStore } from '../../stores/uiStore';
import { styleFactory } from '../../styles/StyleFactory';
import { ChatList } from './ChatList';

export interface SidebarProps {
  onDoubleClickChat?: (e: MouseEvent) => void;
}

// The store's actions rethrow storage failures; a click handler reports them instead of leaking them.
function reported<A extends unknown[]>(action: string, fn: (...args: A) => Promise<void>) {
  return async (...args: A) => {
    try {
      await fn(...args);
    } catch (error) {
      handleError(error, { context: { source: 'Sidebar', action } });
    }
  };
}

const renameChat = reported('renameConversation', (id: string, title: string) => useChatStore.getState().renameConversation(id, title));
const deleteChat = reported('deleteConversation', (id: string) => useChatStore.getState().deleteConversation(id));
const newChat = reported('createConversation', () => useChatStore.getState().createConversation());
const selectChat = (id: string) => useChatStore.getState().selectConversation(id);

function SidebarImpl({ onDoubleClickChat }: SidebarProps) {
  const expanded = useUIStore((s) => s.sidebarExpanded);
  const s = styleFactory.createSidebarStyles();
  return (
    <div style={expanded ? s.expandedContainer : s.collapsedContainer} data-testid="sidebar">
      <div style={{ ...s.content, opacity: expanded ? 1 : 0, transition: 'opacity 0.2s ease-in-out' }}>
        <div style={s.mainSection}>
          <ChatList
            onSelectChat={selectChat}
            onRenameChat={renameChat}
            onDeleteChat={deleteChat}
            onNewChat={newChat}
            onDoubleClickChat={onDoubleClickChat}
          />
        </div>
      </div>
    </div>
  );
}

export const Sidebar = memo(SidebarImpl);
Sidebar.displayName = 'Sidebar';
