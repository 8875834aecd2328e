import { useEffect, useState } from 'react';
import { afterFirstPaint } from '../data/app/firstPaint';
import { useChatStore } from '../data/chat/chatStore';
import { loadedOnFirstUse } from '../ui/loadedOnFirstUse';
import { styleFactory } from '../ui/styles/StyleFactory';
import { ChatInput } from './ChatInput';

export interface ChatAreaProps {
  onSendMessage: (text: string) => void;
  onStopGeneration: () => void;
  sending?: boolean;
}

// The list is empty on the first screen (no conversation is open yet), and its code brings the Markdown
// pipeline and the highlighter: it is a part of its own, fetched once that screen has been drawn with the
// conversations listed, or at once when a conversation is opened before that.
const MessageListPart = loadedOnFirstUse(async () => (await import('./messages/MessageList')).MessageList);
let listShown = false;

function MessageList() {
  const opened = useChatStore((s) => s.activeConversationId !== null);
  const listed = useChatStore((s) => s.conversationsLoaded);
  const [drawn, setDrawn] = useState(listShown);
  const shown = listShown || opened || drawn;
  useEffect(() => {
    if (shown) {
      listShown = true;
      return;
    }
    if (!listed) return;
    afterFirstPaint(() => requestAnimationFrame(() => requestAnimationFrame(() => setDrawn(true))));
  }, [shown, listed]);
  return shown ? <MessageListPart /> : null;
}

export function ChatArea({ onSendMessage, onStopGeneration, sending }: ChatAreaProps) {
  const s = styleFactory.createChatAreaStyles();
  return (
    <div style={s.container} data-testid="chat-area">
      <div style={s.messageList} className="auto-hide-scrollbar">
        <MessageList />
      </div>
      <ChatInput onSend={onSendMessage} onStop={onStopGeneration} sending={sending} />
    </div>
  );
}
