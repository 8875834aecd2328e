import { memo, useState, type CSSProperties } from 'react';
import { MessageCollaborationPanel } from '../../../agent/collaboration/CollaborationPanel';
import { useStreamingMessage } from '../../../agent/streaming/streamingStore';
import { styleFactory } from '../../styles/StyleFactory';
import { Avatar } from '../avatar/Avatar';
import { MarkdownRenderer } from '../markdown/MarkdownRenderer';
import type { DisplayMessage } from './displayMessage';
import { AIMessageActions, UserMessageActions } from './MessageActions';
import { MessageBubble } from './MessageBubble';
import { useModels } from './ModelsContext';
import { useMessageHoverActions } from './useMessageHoverActions';

const liveBox: CSSProperties = { maxWidth: '70%', width: 'fit-content', fontSize: '18px', lineHeight: 1.4 };
const liveReasoning: CSSProperties = { fontSize: '14px', color: '#666', marginBottom: '12px', whiteSpace: 'pre-wrap' };

function MessageItemImpl({ message }: { message: DisplayMessage }) {
  const [showReasoning, setShowReasoning] = useState(true);
  const hover = useMessageHoverActions();
  const snapshot = useStreamingMessage(message.id);
  const { getModelById } = useModels();
  const s = styleFactory.createMessageStyles();

  const isUser = message.role === 'user';
  const streaming = snapshot.status === 'streaming';
  const text = streaming ? snapshot.content : message.content;
  const reasoning = streaming ? snapshot.reasoning : message.reasoningContent;
  const model = message.modelId ? getModelById(message.modelId) : undefined;

  let content = null;
  if (isUser) {
    content = (
      <MessageBubble
        type="user"
        content={message.content}
        actions={hover.showActions ? <UserMessageActions message={message} /> : undefined}
      />
    );
  } else if (text || reasoning) {
    content = (
      <div style={{ display: 'flex', flexDirection: 'column', width: '100%' }}>
        <MessageCollaborationPanel messageId={message.id} />
        {streaming ? (
          <div style={liveBox} data-testid="live-reply">
            {showReasoning && reasoning ? <div style={liveReasoning}>{reasoning}</div> : null}
            <MarkdownRenderer content={text} />
          </div>
        ) : (
          <MessageBubble
            type="ai"
            content={text}
            reasoningContent={showReasoning ? reasoning : undefined}
            actions={hover.showActions ? <AIMessageActions message={message} /> : undefined}
          />
        )}
      </div>
    );
  }

  return (
    <div
      style={isUser ? s.userMessageContainer : s.aiMessageContainer}
      data-testid="message-row"
      data-role={isUser ? 'user' : 'assistant'}
      onMouseEnter={hover.onMouseEnter}
      onMouseLeave={hover.onMouseLeave}
    >
      {isUser ? null : (
        <Avatar
          type="ai"
          logo={model?.logo}
          name={model?.name}
          clickable={!!reasoning}
          onClick={() => setShowReasoning((v) => !v)}
        />
      )}
      {content}
      {isUser ? <Avatar type="user" /> : null}
    </div>
  );
}

export const MessageItem = memo(MessageItemImpl);
MessageItem.displayName = 'MessageItem';
