import { useCallback, useLayoutEffect, useRef } from 'react';

const NEAR_BOTTOM_PX = 100;

// Keeps the list at its newest row: a jump on opening a conversation (also when its rows arrive
// after the switch), made before the frame is painted, a glide for new rows while the reader is
// at the bottom, and no movement while the reader has scrolled up.
export function useMessageListScroll(conversationId: string | null, messageCount: number) {
  const containerRef = useRef<HTMLDivElement | null>(null);
  const messagesEndRef = useRef<HTMLDivElement | null>(null);
  const atBottom = useRef(true);
  const lastId = useRef<string | null>(null);
  const lastCount = useRef(0);

  const isNearBottom = useCallback(() => {
    const el = containerRef.current;
    if (!el) return true;
    return el.scrollHeight - el.scrollTop - el.clientHeight < NEAR_BOTTOM_PX;
  }, []);

  const toBottom = useCallback((behavior: ScrollBehavior) => {
    messagesEndRef.current?.scrollIntoView({ behavior, block: 'end' });
    atBottom.current = true;
  }, []);
  const scrollToBottom = useCallback(
    (behavior: ScrollBehavior = 'smooth') => {
      requestAnimationFrame(() => toBottom(behavior));
    },
    [toBottom],
  );

  useLayoutEffect(() => {
    if (!conversationId) {
      lastId.current = null;
      lastCount.current = 0;
      return;
    }
    if (conversationId !== lastId.current || (lastCount.current === 0 && messageCount > 0)) {
      lastId.current = conversationId;
      lastCount.current = messageCount;
      toBottom('auto');
      return;
    }
    if (messageCount > lastCount.current && atBottom.current) scrollToBottom('smooth');
    lastCount.current = messageCount;
  }, [conversationId, messageCount, scrollToBottom, toBottom]);

  const handleScroll = useCallback(() => {
    atBottom.current = isNearBottom();
  }, [isNearBottom]);

  return { containerRef, messagesEndRef, handleScroll, scrollToBottom };
}
