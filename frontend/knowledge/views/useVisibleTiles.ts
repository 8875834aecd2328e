import { useLayoutEffect, useState, type RefObject } from 'react';

const FIRST_ROWS = 8;
const MARGIN_ROWS = 2;

export interface TileWindow {
  start: number;
  end: number;
  padTop: number;
  padBottom: number;
}

interface Rows {
  pitch: number;
  first: number;
  last: number;
}

// A grid of thousands of tiles keeps only the rows in and near view in the page: the layout cost of
// the whole grid would otherwise be paid on every open and every reload. The rows out of view are
// stood in for by padding, so the scroll bar stays true. Where nothing can be measured (rows of no
// height), every tile is shown.
export function useVisibleTiles(gridRef: RefObject<HTMLElement | null>, count: number, columns: number, gap: number): TileWindow {
  const [rows, setRows] = useState<Rows | null>(null);
  const total = Math.ceil(count / columns);
  // The first tile to appear is the first there is to measure.
  const hasTiles = count > 0;

  useLayoutEffect(() => {
    const grid = gridRef.current;
    const scroller = grid?.parentElement;
    if (!grid || !scroller) return;
    const measure = () => {
      const tile = grid.firstElementChild as HTMLElement | null;
      const pitch = tile ? tile.offsetHeight + gap : 0;
      if (!tile) return;
      if (pitch <= gap) {
        setRows((r) => (r && r.pitch === 0 ? r : { pitch: 0, first: 0, last: total }));
        return;
      }
      const gridTop = grid.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
      const from = scroller.scrollTop - gridTop;
      const first = Math.max(0, Math.floor(from / pitch) - MARGIN_ROWS);
      const last = Math.min(total, Math.ceil((from + scroller.clientHeight) / pitch) + MARGIN_ROWS);
      setRows((r) => (r && r.pitch === pitch && r.first === first && r.last === last ? r : { pitch, first, last }));
    };
    measure();
    scroller.addEventListener('scroll', measure, { passive: true });
    window.addEventListener('resize', measure);
    return () => {
      scroller.removeEventListener('scroll', measure);
      window.removeEventListener('resize', measure);
    };
  }, [gridRef, total, gap, hasTiles]);

  if (!rows) return { start: 0, end: Math.min(count, FIRST_ROWS * columns), padTop: 0, padBottom: 0 };
  if (rows.pitch === 0) return { start: 0, end: count, padTop: 0, padBottom: 0 };
  const last = Math.min(rows.last, total);
  const first = Math.min(rows.first, last);
  return {
    start: first * columns,
    end: Math.min(count, last * columns),
    padTop: first * rows.pitch,
    padBottom: (total - last) * rows.pitch,
  };
}
