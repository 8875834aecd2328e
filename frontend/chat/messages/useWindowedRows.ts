import { useCallback, useLayoutEffect, useRef, useState, type RefObject } from 'react';

/** Rows a conversation opens with while the list's height is not known, the newest ones. */
export const FIRST_ROWS = 12;
/** Rows are kept in the page this far above and below the visible part. */
const OVERSCAN_PX = 1200;
/** Height taken for a row not yet measured. */
const ESTIMATE_PX = 160;

export interface RowWindow {
  start: number;
  end: number;
  /** Height standing in for the rows above and below the window (0: no spacer). */
  above: number;
  below: number;
  /** Call from the list's scroll handler. */
  onScroll: () => void;
}

interface Range {
  id: string | null;
  count: number;
  start: number;
  end: number;
}

/** Index of the oldest row needed, with the rows from there to `end`, to fill `viewportPx`. */
function fillingStart(ids: readonly string[], end: number, heightOf: (id: string) => number, viewportPx: number, gapPx: number) {
  let i = end;
  for (let h = 0; i > 0 && h < viewportPx;) h += heightOf(ids[--i]) + gapPx;
  return i;
}

/**
 * Only the rows near the viewport are in the page; the rest are spacers of their measured (or
 * estimated) height. A conversation opens with its newest rows; a window that reaches the newest
 * row keeps reaching it as rows arrive; when the window moves, the first visible row stays where
 * the reader saw it.
 */
export function useWindowedRows(
  conversationId: string | null,
  ids: readonly string[],
  containerRef: RefObject<HTMLElement | null>,
  gapPx: number,
): RowWindow {
  const count = ids.length;
  const heights = useRef(new Map<string, number>());
  const heightOfId = (id: string) => heights.current.get(id) ?? ESTIMATE_PX;
  // A conversation opens with the newest rows that fill the list; the rows beyond come with the
  // first scroll, after the first paint.
  const opening = (): Range => {
    const viewport = containerRef.current?.clientHeight ?? 0;
    const start = viewport > 0 ? fillingStart(ids, count, heightOfId, viewport, gapPx) : Math.max(0, count - FIRST_ROWS);
    return { id: conversationId, count, start, end: count };
  };
  // eslint-disable-next-line react-hooks/refs -- the list's height at opening is read once, not rendered from
  const [state, setState] = useState<Range>(opening);
  let range = state;
  if (state.id !== conversationId || (state.count === 0 && count > 0)) {
    // eslint-disable-next-line react-hooks/refs -- as above, for a conversation opened in place
    range = opening();
  } else if (state.count !== count) {
    // Rows came or went: a window at the newest row stays there.
    const end = state.end >= state.count ? count : Math.min(state.end, count);
    range = { ...state, count, end, start: Math.min(state.start, Math.max(0, end - 1)) };
  }
  if (range !== state) setState(range);
  const start = Math.min(range.start, count);
  const end = Math.min(Math.max(range.end, start), count);

  const heightOf = (i: number) => heightOfId(ids[i]);
  const span = (from: number, to: number) => {
    let h = 0;
    for (let i = from; i < to; i++) h += heightOf(i) + gapPx;
    return h > 0 ? h - gapPx : 0;
  };

  // The first visible row and its distance from the list's top edge, taken before a move.
  const anchor = useRef<{ id: string; top: number } | null>(null);
  const rowElements = useCallback((): HTMLElement[] => {
    const el = containerRef.current;
    return el ? (Array.from(el.children) as HTMLElement[]).filter((c) => c.dataset.testid === 'message-row') : [];
  }, [containerRef]);
  const takeAnchor = useCallback(
    (el: HTMLElement, from: number) => {
      const box = el.getBoundingClientRect();
      const rows = rowElements();
      const k = rows.findIndex((r) => r.getBoundingClientRect().bottom > box.top);
      anchor.current = k >= 0 && ids[from + k] ? { id: ids[from + k], top: rows[k].getBoundingClientRect().top - box.top } : null;
    },
    [ids, rowElements],
  );

  // Rows are measured after every render, whatever changed them.
  // eslint-disable-next-line react-hooks/exhaustive-deps -- its setState is conditional and settles
  useLayoutEffect(() => {
    const el = containerRef.current;
    const rows = rowElements();
    rows.forEach((row, k) => {
      const id = ids[start + k];
      if (id !== undefined && row.offsetHeight > 0) heights.current.set(id, row.offsetHeight);
    });
    const a = anchor.current;
    anchor.current = null;
    if (el && a) {
      const row = rows[ids.indexOf(a.id) - start];
      const moved = row ? row.getBoundingClientRect().top - el.getBoundingClientRect().top - a.top : 0;
      if (moved) el.scrollTop += moved;
    }
    // Measured rows shorter than the estimate: a window at the newest row takes older rows
    // until it fills the list, before this frame is painted.
    if (!el || end !== count || start === 0 || el.clientHeight <= 0) return;
    const need = fillingStart(ids, end, heightOfId, el.clientHeight, gapPx);
    if (need >= start) return;
    takeAnchor(el, start);
    setState((s) => (s.id === conversationId && s.start > need ? { ...s, start: need } : s));
  });

  const frame = useRef<number | null>(null);
  const onScroll = useCallback(() => {
    if (frame.current !== null) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = null;
      const el = containerRef.current;
      if (!el) return;
      const top = el.scrollTop - OVERSCAN_PX;
      const bottom = el.scrollTop + el.clientHeight + OVERSCAN_PX;
      const padding = parseFloat(getComputedStyle(el).paddingTop) || 0;
      let y = padding;
      let from = -1;
      let to = count;
      for (let i = 0; i < count; i++) {
        const h = heightOf(i);
        if (from < 0 && y + h >= top) from = i;
        if (y > bottom) {
          to = i;
          break;
        }
        y += h + gapPx;
      }
      if (from < 0) from = Math.max(0, count - 1);
      setState((s) => {
        if (s.id !== conversationId || (s.start === from && s.end === to)) return s;
        takeAnchor(el, s.start);
        return { ...s, start: from, end: Math.max(to, from + 1) };
      });
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- heightOf is new each render but reads only ids and the heights ref
  }, [containerRef, conversationId, count, ids, gapPx, takeAnchor]);

  useLayoutEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    },
    [],
  );

  // eslint-disable-next-line react-hooks/refs -- the spacers take the heights measured so far; measuring is not state
  return { start, end, above: span(0, start), below: span(end, count), onScroll };
}
