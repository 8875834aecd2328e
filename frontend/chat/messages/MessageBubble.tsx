import { memo, type CSSProperties, type ReactNode } from 'react';
import { styleFactory } from '../../ui/styles/StyleFactory';
import { MarkdownRenderer } from '../../ui/components/markdown/MarkdownRenderer';

export interface MessageBubbleProps {
  content: string;
  type: 'user' | 'ai';
  style?: CSSProperties;
  actions?: ReactNode;
  reasoningContent?: string;
  /** A reply still arriving: shown bare, without the bubble. */
  live?: boolean;
}

// The live box has the bubble's inner margins and word breaking, so the text keeps its width and line
// breaks when the finished reply turns into its bubble: no long reply is laid out again at its end.
const liveBox: CSSProperties = {
  maxWidth: '70%',
  width: 'fit-content',
  fontSize: '18px',
  lineHeight: 1.4,
  padding: '8px 20px',
  wordBreak: 'break-word',
};
const liveReasoning: CSSProperties = { fontSize: '14px', color: '#666', marginBottom: '12px', whiteSpace: 'pre-wrap' };

// A live reply and the finished one are the same elements with other styles, so the end of a
// stream changes no more than that.
function MessageBubbleImpl({ content, type, style, actions, reasoningContent, live }: MessageBubbleProps) {
  const s = styleFactory.createMessageBubbleStyles();
  const box = live ? liveBox : { ...s.container, ...(type === 'user' ? s.user : s.ai), ...style, position: 'relative' as const };
  return (
    <div style={box} data-bubble={live ? undefined : type} data-testid={live ? 'live-reply' : undefined}>
      {reasoningContent ? (
        <div
          style={live ? liveReasoning : s.reasoningContent}
          className={live ? undefined : 'auto-hide-scrollbar'}
          data-testid={live ? undefined : 'reasoning'}
        >
          {reasoningContent}
        </div>
      ) : null}
      <MarkdownRenderer content={content} live={live} />
      {actions}
    </div>
  );
}

export const MessageBubble = memo(MessageBubbleImpl);
MessageBubble.displayName = 'MessageBubble';
