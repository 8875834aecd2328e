import { describe, expect, it } from 'vitest';
import { MAX_NESTING, MAX_PAGE_CHARS, MAX_TABLE_CELLS, weighMarkdown } from './markdownWeight';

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
