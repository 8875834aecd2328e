import { memo, useEffect, useReducer, useState } from 'react';
import { MessageCollaborationPanel } from '../../agent/collaboration/CollaborationPanel';
import { StreamingStore, useStreamingMessage } from '../../agent/streaming/streamingStore';
import { liveFormatAhead } from '../../ui/components/markdown/MarkdownRenderer';
import type { FormatAhead } from '../../ui/components/markdown/BlockMarkdown';
import { styleFactory } from '../../ui/styles/StyleFactory';
import { Avatar } from '../../ui/components/avatar/Avatar';
import type { DisplayMessage } from './displayMessage';
import { AIMessageActions, UserMessageActions } from './MessageActions';
import { MessageBubble } from './MessageBubble';
import { useModels } from './ModelsContext';
import { useMessageHoverActions } from './useMessageHoverActions';

/** How long a finished stream's last groups may keep its reply live while the workers format them. */
const SETTLE_MS = 100;
// The workers' feeds of the replies streaming here, until a completed stream's last groups are
// formatted. Read while rendering: whichever render first sees the end keeps the reply live.
const feeds = new Map<string, FormatAhead>();

function MessageItemImpl({ message }: { message: DisplayMessage }) {
  const [, settled] = useReducer((n: number) => n + 1, 0);
  const [showReasoning, setShowReasoning] = useState(true);
  const hover = useMessageHoverActions();
  const snapshot = useStreamingMessage(message.id);
  const { getModelById } = useModels();
  const s = styleFactory.createMessageStyles();

  const isUser = message.role === 'user';
  const completed = snapshot.status === 'completed';
  // A completed stream stays live until its last groups are formatted (a moment at most): its parts
  // held below the view then come in once, formatted, rather than as plain text first.
  const live = snapshot.status === 'streaming' || (completed && feeds.has(message.id));
  // A finished stream, no longer live, shows in its bubble with its actions, from the stream's final
  // text (the text being stored) until the stored reply replaces the placeholder.
  const storing = completed && !message.content && !message.reasoningContent;
  const text = live || storing ? snapshot.content : message.content;
  const reasoning = live || storing ? snapshot.reasoning : message.reasoningContent;
  const shown = storing ? { ...message, content: text, reasoningContent: reasoning } : message;
  const model = message.modelId ? getModelById(message.modelId) : undefined;
  // The workers take each finished part of a live reply from the stream itself, not at the view's renders.
  useEffect(() => {
    if (!live) return;
    const ahead = liveFormatAhead();
    if (!ahead) return;
    const id = message.id;
    feeds.set(id, ahead);
    const unsubscribe = StreamingStore.subscribe(id, () => {
      const { status, content } = StreamingStore.getStreamSnapshot(id);
      if (status === 'streaming') ahead.feed(content);
    });
    return () => {
      unsubscribe();
      if (feeds.get(id) === ahead) feeds.delete(id);
    };
  }, [live, message.id]);
  // At the end the feed hands on the rest and the reply stays live until it is formatted.
  useEffect(() => {
    const id = message.id;
    const ahead = feeds.get(id);
    if (!completed || !ahead) return;
    let current = true;
    void ahead.finish(StreamingStore.getStreamSnapshot(id).content, SETTLE_MS).then(() => {
      if (feeds.get(id) === ahead) feeds.delete(id);
      if (current) settled();
    });
    return () => {
      current = false;
    };
  }, [completed, message.id]);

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
        <MessageBubble
          type="ai"
          live={live}
          content={text}
          reasoningContent={showReasoning ? reasoning : undefined}
          actions={hover.showActions && !live ? <AIMessageActions message={shown} /> : undefined}
        />
      </div>
    );
  }

  return (
    <div
      style={isUser ? s.userMessageContainer : s.aiMessageContainer}
      data-testid="message-row"
      data-role={isUser ? 'user' : 'assistant'}
      data-message-id={message.id}
      onMouseEnter={hover.onMouseEnter}
      onMouseLeave={hover.onMouseLeave}
    >
      {isUser ? null : (
        <Avatar type="ai" logo={model?.logo} name={model?.name} clickable={!!reasoning} onClick={() => setShowReasoning((v) => !v)} />
      )}
      {content}
      {isUser ? <Avatar type="user" /> : null}
    </div>
  );
}

export const MessageItem = memo(MessageItemImpl);
MessageItem.displayName = 'MessageItem';
