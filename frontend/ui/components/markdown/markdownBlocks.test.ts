// @vitest-environment node
import { renderToStaticMarkup } from 'react-dom/server';
import ReactMarkdown from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { describe, expect, it } from 'vitest';
import { createGroupSplitter, groupBlocks, splitMarkdownBlocks } from './markdownBlocks';

// Block elements are separated by line breaks in one document and not between documents.
const html = (text: string) => renderToStaticMarkup(ReactMarkdown({ children: text, remarkPlugins: [remarkGfm] })).replace(/>\s+</g, '><');
const htmlOfParts = (parts: string[]) => parts.map(html).join('');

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

describe('createGroupSplitter', () => {
  // Texts whose cut decisions flip as their last line grows: a list marker that becomes text,
  // a fence that closes, a definition that turns up late, a reply replaced by another.
  const texts = [
    Array.from({ length: 30 }, (_, i) => `## ${i}\n\ntext ${i}\n\n\`\`\`py\nprint(${i})\n\n\`\`\`\n`).join('\n'),
    '- a\n\n- b\n\n-x not an item\n\npara\n\n' + 'y'.repeat(300) + '\n\n- c\n\n  cont\n\nend',
    'p '.repeat(200) + '\n\n```\ncode\n\nmore\n```\n\n' + 'q '.repeat(200) + '\n\n[x]: http://late.example\n\nafter',
  ];
  it.each(texts.map((t, i) => [i, t]))('text %i: every step answers what a whole split answers', (_i, text) => {
    const split = createGroupSplitter(120);
    for (let cut = 0; cut <= text.length; cut++) {
      const part = text.slice(0, cut);
      expect(split(part)).toEqual(groupBlocks(splitMarkdownBlocks(part), 120));
    }
    expect(split(text)).toEqual(groupBlocks(splitMarkdownBlocks(text), 120));
    expect(split('other\n\ntext')).toEqual(groupBlocks(splitMarkdownBlocks('other\n\ntext'), 120));
  });
});

describe('blocks render as the whole text does', () => {
  it.each([
    ['headings, paragraphs, rule', '# T\n\npara one\nline two\n\n---\n\nSetext\n===\n\nend'],
    ['fences with blank lines, longer fence around a shorter one', '```js\na\n\n\nb\n```\n\n````md\n```\n\nx\n````\n\nafter'],
    ['loose list, then ordered list starting at 3', '- a\n\n- b\n\n  cont\n\npara\n\n3. c\n4. d\n\nz'],
    ['nested list with a fenced block inside an item', '1. one\n   ```py\n   x = 1\n\n   y = 2\n   ```\n\n   - inner\n\n2. two\n\nout'],
    ['quote, table, indented code across blank lines', '> q1\n>\n> q2\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n    code\n\n    more\n\nend'],
    ['inline links and autolinks need no definitions', 'see [x](http://a.example)\n\nand https://b.example\n\n`[y]: not a def`'],
  ])('%s: cut into blocks', (_l, text) => {
    const blocks = splitMarkdownBlocks(text);
    expect(blocks.length).toBeGreaterThan(1);
    expect(blocks.join('\n')).toBe(text);
    expect(htmlOfParts(blocks)).toBe(html(text));
  });

  // Each of these renders differently when cut at its blank lines, so it must stay whole.
  it.each([
    ['reference link defined further down', 'see [the docs][d]\n\nmore\n\n[d]: http://d.example'],
    ['footnote', 'a claim[^1]\n\nmore\n\n[^1]: the source'],
    ['definition inside a quote', '[x]\n\n> [x]: http://q.example'],
    ['definition inside a list item', '[x]\n\n- [x]: http://l.example'],
    ['HTML comment across blank lines', '<!-- a\n\n**b**\n\n-->\n\nc'],
    ['pre block across blank lines', '<pre>\n*a*\n\n</pre>\n\nd'],
    ['a fence line inside an HTML block', '</div>\n````\n\n````\n\n***'],
  ])('%s: kept whole', (_l, text) => {
    expect(htmlOfParts(text.split('\n\n'))).not.toBe(html(text));
    expect(splitMarkdownBlocks(text)).toEqual([text]);
  });
});
