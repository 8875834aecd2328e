import { memo, type MouseEvent } from 'react';
import { useChatStore } from '../../../data/chat/chatStore';
import { styleFactory } from '../../styles/StyleFactory';
import { ChatItem } from '../base/ChatItem';
import { NewChatButton } from '../base/NewChatButton';

export interface ChatListProps {
  onSelectChat: (id: string) => void;
  onRenameChat: (id: string, title: string) => Promise<void>;
  onDeleteChat: (id: string) => Promise<void>;
  onNewChat: () => Promise<void>;
  onDoubleClickChat?: (e: MouseEvent) => void;
}

function ChatListImpl({ onSelectChat, onRenameChat, onDeleteChat, onNewChat, onDoubleClickChat }: ChatListProps) {
  const conversations = useChatStore((s) => s.conversations);
  const activeConversationId = useChatStore((s) => s.activeConversationId);
  const s = styleFactory.createChatListStyles();
  return (
    <>
      <NewChatButton onClick={() => onNewChat()} />
      <div style={s.chatList} className="auto-hide-scrollbar" data-testid="chat-list">
        {conversations.length > 0 ? (
          <>
            {conversations.map((c) => (
              <ChatItem
                key={c.id}
                id={c.id}
                title={c.title}
                isActive={c.id === activeConversationId}
                onSelect={onSelectChat}
                onRename={onRenameChat}
                onDelete={onDeleteChat}
                onDoubleClick={onDoubleClickChat}
              />
            ))}
            <div style={{ height: 8 }} />
          </>
        ) : null}
      </div>
    </>
  );
}

export const ChatList = memo(ChatListImpl);
ChatList.displayName = 'ChatList';
