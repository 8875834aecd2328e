import { styleFactory } from '../ui/styles/StyleFactory';
import { MessageList } from './messages/MessageList';
import { ChatInput } from './ChatInput';

export interface ChatAreaProps {
  onSendMessage: (text: string) => void;
  onStopGeneration: () => void;
  sending?: boolean;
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
