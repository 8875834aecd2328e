import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';

export const FIRST_ROWS = 12;
export const ROWS_PER_STEP = 20;

// A long conversation opens with its newest rows; older rows are added above them a step at a time
// after each paint, and the reader's distance from the bottom is kept while they arrive.
export function useProgressiveRows(
  conversationId: string | null,
  count: number,
  containerRef: RefObject<HTMLElement | null>,
): number {
  const [state, setState] = useState({ id: conversationId, base: count, start: Math.max(0, count - FIRST_ROWS) });
  let current = state;
  // A newly shown conversation, or its first loaded messages, start over from the newest rows.
  if (state.id !== conversationId || (state.base === 0 && count > 0)) {
    current = { id: conversationId, base: count, start: Math.max(0, count - FIRST_ROWS) };
    setState(current);
  }
  const start = Math.min(current.start, count);
  const fromBottom = useRef<number | null>(null);

  useEffect(() => {
    if (start <= 0) return;
    // The next step waits for a frame, so the rows already there are painted first.
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => {
        const el = containerRef.current;
        fromBottom.current = el ? el.scrollHeight - el.scrollTop : null;
        setState((s) => ({ ...s, start: Math.max(0, s.start - ROWS_PER_STEP) }));
      }, 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      if (timer) clearTimeout(timer);
    };
  }, [start, containerRef]);

  useLayoutEffect(() => {
    const el = containerRef.current;
    if (el && fromBottom.current !== null) el.scrollTop = el.scrollHeight - fromBottom.current;
    fromBottom.current = null;
  }, [start, containerRef]);

  return start;
}
