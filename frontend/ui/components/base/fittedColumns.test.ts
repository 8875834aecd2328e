import { describe, expect, it } from 'vitest';
import { columnsOf, fitColumns } from './fittedColumns';

describe('fitColumns', () => {
  it.each([
    // width, tile, gap, at most → columns
    [564, 60, 12, 8, 8], // exactly eight 60 px tiles and seven gaps
    [563, 60, 12, 8, 7],
    [496, 80, 12, 8, 5], // the knowledge grid at 800 × 600 (sidebar open)
    [496, 70, 12, 8, 6], // the models page at 800 × 600
    [692, 80, 12, 8, 7], // the knowledge grid at 1000 × 700
    [1200, 60, 12, 8, 8], // wide windows keep the grid's own count
    [132, 60, 12, 8, 2],
    [30, 60, 12, 8, 1], // narrower than one tile: still one column
    [0, 60, 12, 8, 8], // not laid out yet
  ])('%i px of %i px tiles with %i px gaps, at most %i: %i columns', (width, tile, gap, most, columns) => {
    expect(fitColumns(width, tile, gap, most)).toBe(columns);
  });

  it('reads the count of a repeat() track list', () => {
    expect(columnsOf('repeat(8, 1fr)')).toBe(8);
    expect(columnsOf(undefined)).toBe(1);
  });
});
