import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { MAX_NESTING, MAX_PAGE_CHARS, MAX_KEPT_SPACES_CHARS, MAX_TABLE_CELLS, plainBlock, weighMarkdown } from './markdownWeight';

const nested = (levels: number, marker = '-') =>
  Array.from({ length: levels }, (_, i) => `${' '.repeat(i * (marker.length + 1))}${marker} level ${i}`).join('\n');
// A row of `cols` cells has cols + 1 bars.
const table = (rows: number, cols: number) =>
  [`|${' h |'.repeat(cols)}`, `|${'---|'.repeat(cols)}`, ...Array.from({ length: rows }, () => `|${' 1 |'.repeat(cols)}`)].join('\n');

describe('weighMarkdown', () => {
  it.each([
    ['an ordinary reply', '# 标题\n\n段落 **粗体**\n\n- a\n  - b\n    1. c\n\n> 引用\n\n```js\nlet x = 1;\n```', 'light'],
    ['lists nested to the limit', nested(MAX_NESTING), 'light'],
    ['lists nested past the limit', nested(MAX_NESTING + 1), 'heavy'],
    ['numbered lists nested past the limit', nested(MAX_NESTING + 1, '1.'), 'heavy'],
    ['quotes nested past the limit', Array.from({ length: MAX_NESTING + 1 }, (_, i) => `${'>'.repeat(i + 1)} q`).join('\n'), 'heavy'],
    ['markers heaped on one line', `${'- '.repeat(MAX_NESTING + 1)}x`, 'heavy'],
    // Each item opens under a lazy line that closes nothing, so the nesting still grows.
    ['nesting through lazy lines', Array.from({ length: MAX_NESTING + 1 }, (_, i) => `${'  '.repeat(i)}- a\nlazy`).join('\n'), 'heavy'],
    ['deep lists inside a code fence', '```yaml\n' + nested(40) + '\n```', 'light'],
    ['deeply indented code lines', Array.from({ length: 40 }, (_, i) => `${' '.repeat(4 + i * 2)}x = ${i}`).join('\n'), 'light'],
    ['a list that goes back out', Array.from({ length: 60 }, (_, i) => `${'  '.repeat(i % 8)}- item ${i}`).join('\n'), 'light'],
    ['a table at the cell limit', table(Math.floor(MAX_TABLE_CELLS / 11) - 2, 10), 'light'],
    ['a table past the cell limit', table(Math.floor(MAX_TABLE_CELLS / 11), 10), 'heavy'],
    ['pipes inside a code fence', '```sh\n' + 'a | b | c\n'.repeat(MAX_TABLE_CELLS) + '```', 'large'],
    ['a long group of ordinary text', 'word '.repeat(MAX_PAGE_CHARS / 5 + 1), 'large'],
  ])('%s', (_name, text, weight) => {
    expect(weighMarkdown(text)).toBe(weight);
  });
});

describe('plainBlock', () => {
  it('shows a long text whole, in pieces cut after line breaks that stay put as it grows', () => {
    const text = Array.from({ length: 4000 }, (_, i) => `line ${i} ${'x'.repeat(i % 40)}`).join('\n');
    const piecesOf = (t: string) => [...render(<>{plainBlock(t)}</>).container.querySelectorAll('p > span')].map((s) => s.textContent!);
    const pieces = piecesOf(text);
    expect(pieces.join('')).toBe(text);
    expect(pieces.length).toBeGreaterThan(3);
    for (const piece of pieces.slice(0, -1)) expect(piece.endsWith('\n')).toBe(true);
    expect(piecesOf(text + '\nmore').slice(0, -1)).toEqual(pieces.slice(0, -1));
  });

  it('keeps a short waiting text as it was, and marks text shown plain for good', () => {
    const short = render(<>{plainBlock('a  b\n c\n\tcode   x')}</>).container.querySelector('p')!;
    // Line breaks kept by the style, indentation and runs of spaces as no-break spaces.
    expect(short.style.whiteSpace).toBe('pre-line');
    expect(short.textContent).toBe('a\u00a0 b\n\u00a0c\n\u00a0\u00a0\u00a0\u00a0code\u00a0\u00a0 x');
    expect(short.hasAttribute('data-waiting')).toBe(true);
    expect(short.hasAttribute('data-plain-text')).toBe(false);
    const final = render(<>{plainBlock('a  b', true)}</>).container.querySelector('p')!;
    expect(final.hasAttribute('data-plain-text')).toBe(true);
    expect(final.style.whiteSpace).toBe('pre-line');
    const long = render(<>{plainBlock('y'.repeat(MAX_KEPT_SPACES_CHARS + 1))}</>).container.querySelector('p')!;
    expect(long.style.whiteSpace).toBe('pre-line');
    // Long waiting text comes in pieces, marked as waiting too.
    expect(long.querySelectorAll('span').length).toBeGreaterThan(1);
    expect(long.hasAttribute('data-waiting')).toBe(true);
    expect(final.hasAttribute('data-waiting')).toBe(false);
  });
});
