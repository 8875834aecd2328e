import { useCallback, useEffect, useLayoutEffect, useRef } from 'react';

const NEAR_BOTTOM_PX = 100;
/** Frames a glide may stand still before it is taken up again, how often it is, and for how long. */
const STILL_FRAMES = 3;
const MAX_GLIDES = 8;
const MAX_GLIDE_MS = 3_000;
const READER_INPUT = ['wheel', 'touchstart', 'pointerdown', 'keydown'] as const;

function findRow(list: HTMLElement, id: string): HTMLElement | undefined {
  return Array.from(list.querySelectorAll<HTMLElement>('[data-message-id]')).find((r) => r.dataset.messageId === id);
}

/**
 * Whether the row of message `id` is in the page and wholly in view (a row taller than the list:
 * whether it fills it). A row only entering at an edge is not: the glide would stop with it cut off.
 */
export function rowInView(list: HTMLElement, id: string): boolean {
  const row = findRow(list, id);
  if (!row) return false;
  const r = row.getBoundingClientRect();
  const box = list.getBoundingClientRect();
  if (r.height > box.height) return r.top <= box.top + 1 && r.bottom >= box.bottom - 1;
  return r.top >= box.top - 1 && r.bottom <= box.bottom + 1;
}

// A long glide stops short when the rows' window moves under it (keeping the rows in place sets the
// scroll offset, which ends a smooth scroll): a glide that moved and stopped is taken up again from
// where it stood until the list is at its bottom or the row of message `id` is in view, unless the
// reader scrolls. Once that row is in the page it is the aim (at the top of the view, or the list's
// bottom where less follows it): a reply growing below it is not followed. A glide that never moved
// (the list cannot go further) is not taken up; one that has not arrived in time ends in a jump.
// Returns its cancel.
function glideToBottom(list: HTMLElement, end: HTMLElement, id: string, onEnd: () => void): () => void {
  let frame = 0;
  let last = NaN;
  let still = 0;
  let moved = false;
  let glides = 1;
  const started = performance.now();
  const stop = () => {
    cancelAnimationFrame(frame);
    for (const type of READER_INPUT) list.removeEventListener(type, stop);
    onEnd();
  };
  const go = (behavior: ScrollBehavior) => {
    const row = findRow(list, id);
    if (row) row.scrollIntoView({ behavior, block: 'start' });
    else end.scrollIntoView({ behavior, block: 'end' });
  };
  const jump = () => {
    stop();
    go('auto');
  };
  const check = () => {
    const arrived = list.scrollHeight - list.scrollTop - list.clientHeight <= 1 || rowInView(list, id);
    if (arrived) return stop();
    if (performance.now() - started > MAX_GLIDE_MS) return jump();
    if (list.scrollTop === last) still++;
    else {
      moved ||= !Number.isNaN(last);
      still = 0;
    }
    last = list.scrollTop;
    if (still >= STILL_FRAMES) {
      if (!moved) return stop();
      if (glides++ >= MAX_GLIDES) return jump();
      still = 0;
      moved = false;
      go('smooth');
    }
    frame = requestAnimationFrame(check);
  };
  for (const type of READER_INPUT) list.addEventListener(type, stop, { passive: true });
  end.scrollIntoView({ behavior: 'smooth', block: 'end' });
  frame = requestAnimationFrame(check);
  return stop;
}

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

  // A glide taken up again until it arrives, while one goes on.
  const glide = useRef<(() => void) | null>(null);
  const toBottom = useCallback((behavior: ScrollBehavior, pursue?: string) => {
    atBottom.current = true;
    const list = containerRef.current;
    const end = messagesEndRef.current;
    // A smooth scroll would end the glide, which goes to the bottom anyway.
    if (glide.current && behavior === 'smooth' && !pursue) return;
    glide.current?.();
    glide.current = null;
    if (pursue && behavior === 'smooth' && list && end) {
      const stop = glideToBottom(list, end, pursue, () => {
        if (glide.current === stop) glide.current = null;
      });
      glide.current = stop;
    } else end?.scrollIntoView({ behavior, block: 'end' });
  }, []);
  useEffect(() => () => glide.current?.(), []);
  /** `pursue`: the id of a message the list brings into view however far it is (a plain glide may stop short). */
  const scrollToBottom = useCallback(
    (behavior: ScrollBehavior = 'smooth', pursue?: string) => {
      requestAnimationFrame(() => toBottom(behavior, pursue));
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
