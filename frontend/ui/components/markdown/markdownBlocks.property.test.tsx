// The block splitter must never change what a reply looks like: rendered block by block it is the
// same as rendered whole, and a text that grew through any sequence of prefixes ends as the text
// rendered fresh.
import { cleanup, render } from '@testing-library/react';
import fc from 'fast-check';
import { renderToStaticMarkup } from 'react-dom/server';
import ReactMarkdown from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { afterEach, describe, expect, it } from 'vitest';
import { MarkdownRenderer } from './MarkdownRenderer';
import { onPage, viaWorker } from './testing/formatted';
import { splitMarkdownBlocks } from './markdownBlocks';

afterEach(cleanup);

// Lines of the kinds that decide where blocks may be cut.
const line = fc.constantFrom(
  '',
  '',
  '',
  '# 标题',
  '## 结果',
  '段落 **粗体** 和 `代码`',
  'more text',
  '- 项目',
  '* star item',
  '1. 第一',
  '2) second',
  '  continued',
  '    indented code',
  '\tTabbed',
  '> 引用',
  '>',
  '```js',
  '```',
  '~~~',
  '````',
  '| a | b |',
  '|---|---|',
  '---',
  '***',
  '===',
  '[ref]: https://example.com',
  'see [ref]',
  '[^1]: note',
  'text[^1]',
  '<div>',
  '</div>',
  '<!-- c -->',
  '- [ ] task',
);
const markdown = fc.array(line, { maxLength: 24 }).map((lines) => lines.join('\n'));

const plugins = [remarkGfm];
// Line breaks between elements are not content; blocks rendered apart have none between them.
const html = (node: React.ReactNode) =>
  renderToStaticMarkup(<>{node}</>)
    .replace(/\n+</g, '<')
    .replace(/>\n+/g, '>');

/** The tree as markup with attributes in name order: a node updated in place may list them otherwise. */
function canonical(node: Node): string {
  if (node.nodeType === Node.TEXT_NODE) return node.textContent ?? '';
  if (!(node instanceof Element)) return '';
  const attrs = [...node.attributes]
    .map((a) => ` ${a.name}="${a.value}"`)
    .sort()
    .join('');
  const inner = [...node.childNodes].map(canonical).join('');
  return `<${node.tagName.toLowerCase()}${attrs}>${inner}</${node.tagName.toLowerCase()}>`;
}

/** Equal, or fail showing where the two first differ. */
function expectSame(actual: string, wanted: string): void {
  if (actual === wanted) return;
  let i = 0;
  while (actual[i] === wanted[i]) i++;
  expect(actual.slice(Math.max(0, i - 120), i + 120)).toBe(wanted.slice(Math.max(0, i - 120), i + 120));
}

describe('Markdown blocks', () => {
  it('render block by block exactly as the whole text renders', () => {
    fc.assert(
      fc.property(markdown, (text) => {
        const blocks = splitMarkdownBlocks(text);
        expect(blocks.join('\n')).toBe(text);
        const byBlock = html(
          blocks.map((b, i) => (
            <ReactMarkdown key={i} remarkPlugins={plugins}>
              {b}
            </ReactMarkdown>
          )),
        );
        expectSame(byBlock, html(<ReactMarkdown remarkPlugins={plugins}>{text}</ReactMarkdown>));
      }),
      { numRuns: 300 },
    );
  }, 60_000);

  // Found by the property above, kept as cases.
  it.each(['</div>\n\n<div>', '\tTabbed\n\n2) second', '- [ ] task\n\n| a | b |\n|---|---|'])(
    'renders %j the same cut as whole',
    (text) => {
      const byBlock = html(
        splitMarkdownBlocks(text).map((b, i) => (
          <ReactMarkdown key={i} remarkPlugins={plugins}>
            {b}
          </ReactMarkdown>
        )),
      );
      expectSame(byBlock, html(<ReactMarkdown remarkPlugins={plugins}>{text}</ReactMarkdown>));
    },
  );

  it('a text formatted by a worker, the insides of its parts sent as HTML, shows what the page formats itself', () => {
    fc.assert(
      fc.property(markdown, (text) => {
        expectSame(canonical(viaWorker(text)), canonical(onPage(text)));
        cleanup();
      }),
      { numRuns: 300 },
    );
  }, 60_000);

  it('a text that grew through any prefixes shows what the finished text shows', () => {
    fc.assert(
      fc.property(markdown, fc.array(fc.nat(), { maxLength: 6 }), (text, points) => {
        const lengths = [...new Set(points.map((p) => p % (text.length + 1)))].sort((a, b) => a - b);
        const grown = render(<MarkdownRenderer content="" />);
        for (const n of lengths) grown.rerender(<MarkdownRenderer content={text.slice(0, n)} />);
        grown.rerender(<MarkdownRenderer content={text} />);
        const fresh = render(<MarkdownRenderer content={text} />);
        expectSame(canonical(grown.container), canonical(fresh.container));
        cleanup();
      }),
      { numRuns: 100 },
    );
  }, 60_000);
});
