// How many equal columns of tiles a grid can show: as many as fit its width, at most the grid's own count.
import { useLayoutEffect, useState, type RefObject } from 'react';

/**
 * Columns of at least `tileWidth` px with `gap` px between them that fit in `width` px, from 1 to `most`.
 * A width that cannot be measured (0, as before layout) gives `most`.
 */
export function fitColumns(width: number, tileWidth: number, gap: number, most: number): number {
  if (!(width > 0)) return most;
  return Math.max(1, Math.min(most, Math.floor((width + gap) / (tileWidth + gap))));
}

/** The track list of `columns` equal columns that never grow past their share (a long label cannot widen one). */
export const equalColumns = (columns: number | string) => `repeat(${columns}, minmax(0, 1fr))`;

/**
 * `fitColumns` for the element's width, kept up to date as it is resized; null until the element has been
 * measured (after its first commit, before it is painted).
 */
export function useFittedColumns(ref: RefObject<HTMLElement | null>, tileWidth: number, gap: number, most: number): number | null {
  const [columns, setColumns] = useState<number | null>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const measure = () => setColumns(fitColumns(el.clientWidth, tileWidth, gap, most));
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [ref, tileWidth, gap, most]);
  return columns;
}

/** The column count of a "repeat(n, …)" track list; 1 for anything else. */
export const columnsOf = (template: unknown) => Number(/repeat\((\d+)/.exec(String(template))?.[1] ?? 1);
