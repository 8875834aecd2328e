import { describe, expect, it } from 'vitest';
import { rowInView } from './useMessageListScroll';

function rect(top: number, bottom: number): DOMRect {
  return { top, bottom, height: bottom - top, left: 0, right: 100, width: 100, x: 0, y: top, toJSON: () => ({}) } as DOMRect;
}

function listWithRow(row: [number, number] | null): HTMLElement {
  const list = document.createElement('div');
  list.getBoundingClientRect = () => rect(100, 500);
  if (row) {
    const el = document.createElement('div');
    el.dataset.messageId = 'm1';
    el.getBoundingClientRect = () => rect(...row);
    list.append(el);
  }
  return list;
}

describe('rowInView', () => {
  it.each([
    ['wholly inside', [200, 260], true],
    ['at the edges', [100, 500], true],
    ['entering at the bottom', [480, 540], false],
    ['leaving at the top', [80, 140], false],
    ['below the view', [600, 660], false],
    ['taller than the view, filling it', [50, 900], true],
    ['taller than the view, its end in view', [-400, 300], false],
    ['not in the page', null, false],
  ] as const)('a row %s: %s', (_name, row, expected) => {
    expect(rowInView(listWithRow(row ? [row[0], row[1]] : null), 'm1')).toBe(expected);
  });
});
