// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { groupBlocks, splitMarkdownBlocks } from './markdownBlocks';

describe('splitMarkdownBlocks', () => {
  it.each([
    ['empty', '', []],
    ['paragraphs', 'a\n\nb\n', ['a\n', 'b\n']],
    ['heading then code with blank lines', '# T\n\n```js\nx\n\n\ny\n```\n\nafter', ['# T\n', '```js\nx\n\n\ny\n```\n', 'after']],
    ['unclosed fence stays one block', 'p\n\n```\ncode\n\nmore', ['p\n', '```\ncode\n\nmore']],
    ['tilde fence with backticks inside', '~~~\n```\n\n~~~\n\nz', ['~~~\n```\n\n~~~\n', 'z']],
    ['loose list stays whole', '1. a\n\n2. b\n\nend', ['1. a\n\n2. b\n', 'end']],
    ['indented continuation stays', '- a\n\n  more\n\nx', ['- a\n\n  more\n', 'x']],
    ['reference definitions keep the text whole', '[x]\n\n[x]: http://a', ['[x]\n\n[x]: http://a']],
  ])('%s', (_l, text, blocks) => {
    const got = splitMarkdownBlocks(text);
    expect(got).toEqual(blocks);
    if (text) expect(got.join('\n')).toBe(text);
  });

  it('a growing text changes only its last blocks', () => {
    const full = Array.from({ length: 50 }, (_, i) => `## ${i}\n\ntext ${i}\n\n\`\`\`py\nprint(${i})\n\`\`\`\n`).join('\n');
    const final = splitMarkdownBlocks(full);
    for (const cut of [100, 1000, full.length - 5]) {
      const partial = splitMarkdownBlocks(full.slice(0, cut));
      expect(partial.slice(0, -1)).toEqual(final.slice(0, partial.length - 1));
    }
  });
});

describe('groupBlocks', () => {
  it('groups from the start and keeps closed groups as the text grows', () => {
    expect(groupBlocks(['aa', 'bb', 'cc', 'd'], 5)).toEqual(['aa\nbb', 'cc\nd']);
    expect(groupBlocks([], 5)).toEqual([]);
    const full = Array.from({ length: 40 }, (_, i) => `para ${i} ${'x'.repeat(i * 7)}\n`).join('\n');
    const final = groupBlocks(splitMarkdownBlocks(full), 200);
    const partial = groupBlocks(splitMarkdownBlocks(full.slice(0, 1500)), 200);
    expect(partial.slice(0, -1)).toEqual(final.slice(0, partial.length - 1));
    expect(final.join('\n')).toBe(full);
  });
});
