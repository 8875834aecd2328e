import { memo, useEffect, useMemo, useRef } from 'react';
import { useChatStore } from '../../data/chat/chatStore';
import type { Message } from '../../data/chat/types';
import { styleFactory } from '../../ui/styles/StyleFactory';
import { useMessageGroups } from './groupMessages';
import { MessageGroupItem } from './MessageGroupItem';
import { useMessageListScroll } from './useMessageListScroll';
import { useWindowedRows } from './useWindowedRows';

const NO_MESSAGES: Message[] = [];

function MessageListImpl() {
  const activeConversationId = useChatStore((s) => s.activeConversationId);
  const messages = useChatStore((s) =>
    s.activeConversationId ? (s.messagesByConversation[s.activeConversationId] ?? NO_MESSAGES) : NO_MESSAGES,
  );
  const loadMessages = useChatStore((s) => s.loadMessages);
  const groups = useMessageGroups(messages);
  const { containerRef, messagesEndRef, handleScroll, scrollToBottom } = useMessageListScroll(activeConversationId, groups.length);
  const scrolledFor = useRef(new Set<string>());
  const ids = useMemo(() => groups.map((g) => g.id), [groups]);
  const s = styleFactory.createMessageListStyles();
  const rows = useWindowedRows(activeConversationId, ids, containerRef, parseFloat(String(s.messageList.gap)) || 0);

  // The user's own new message is brought into view once, wherever the reader was.
  useEffect(() => {
    const last = groups[groups.length - 1];
    if (last?._shouldScrollOnRender && !scrolledFor.current.has(last.id)) {
      scrolledFor.current.add(last.id);
      scrollToBottom('smooth', last.id);
    }
  }, [groups, scrollToBottom]);

  const onScroll =
    groups.length > 0
      ? () => {
          handleScroll();
          rows.onScroll();
          const el = containerRef.current;
          if (el && el.scrollTop === 0 && activeConversationId) {
            loadMessages(activeConversationId).catch(() => {
              // the store keeps its own error; the shown messages stay
            });
          }
        }
      : undefined;

  return (
    <div style={s.container}>
      <div ref={containerRef} style={s.messageList} className="auto-hide-scrollbar" onScroll={onScroll} data-testid="message-list">
        {rows.above > 0 ? <div style={{ height: rows.above, flexShrink: 0 }} data-spacer="above" /> : null}
        {groups.slice(rows.start, rows.end).map((g) => (
          <MessageGroupItem key={g.id} group={g} />
        ))}
        {rows.below > 0 ? <div style={{ height: rows.below, flexShrink: 0 }} data-spacer="below" /> : null}
        <div ref={messagesEndRef} />
      </div>
    </div>
  );
}

export const MessageList = memo(MessageListImpl);
MessageList.displayName = 'MessageList';
