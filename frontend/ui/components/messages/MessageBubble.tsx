import { memo, type CSSProperties, type ReactNode } from 'react';
import { styleFactory } from '../../styles/StyleFactory';
import { MarkdownRenderer } from '../markdown/MarkdownRenderer';

export interface MessageBubbleProps {
  content: string;
  type: 'user' | 'ai';
  style?: CSSProperties;
  actions?: ReactNode;
  reasoningContent?: string;
}

function MessageBubbleImpl({ content, type, style, actions, reasoningContent }: MessageBubbleProps) {
  const s = styleFactory.createMessageBubbleStyles();
  return (
    <div style={{ ...s.container, ...(type === 'user' ? s.user : s.ai), ...style, position: 'relative' }} data-bubble={type}>
      {reasoningContent ? (
        <div style={s.reasoningContent} className="auto-hide-scrollbar" data-testid="reasoning">
          {reasoningContent}
        </div>
      ) : null}
      <MarkdownRenderer content={content} />
      {actions}
    </div>
  );
}

export const MessageBubble = memo(MessageBubbleImpl);
MessageBubble.displayName = 'MessageBubble';
