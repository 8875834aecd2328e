import '../../testing';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { elementCount, markdownTree, treeElements } from './markdownPipeline';
import { renderBlock } from './MarkdownRenderer';

// What the worker posts back crosses a structured clone; the page turns the copy into elements.
const viaWorker = (text: string) => renderToStaticMarkup(treeElements(structuredClone(markdownTree(text))));
const onPage = (text: string) => renderToStaticMarkup(<>{renderBlock(text)}</>);

describe('Markdown formatted off the page equals the page’s own', () => {
  it.each([
    ['code with a language', '```python\ndef f(x):\n    return x * 2  # twice\n```'],
    ['code without a language', '```\nplain <b>text</b>\n```'],
    ['code with an unknown language', '```klingon\nqaStaH nuq\n```'],
    ['inline code and emphasis', '文字 **粗体** *斜体* ~~删除~~ `code` 结束'],
    ['GFM table', '| a | b |\n|:--|--:|\n| 1 | **2** |\n| x | `y` |'],
    ['task list', '- [x] done\n- [ ] open\n  - [ ] nested'],
    ['links', '[ok](https://example.com "t") [bad](javascript:alert(1)) <https://a.b/c> www.example.org [rel](/x?y=1#z) ![img](data:x)'],
    ['raw HTML', 'Hello <b>bold</b> <script>alert(1)</script>\n\n<div onclick="x()">block</div>'],
    ['nested lists', '1. one\n   - a\n     1. deep\n2. two\n\n> quote\n> - in quote'],
    ['headings, rule, footnote', '# H1\n## H2\n### H3\n#### H4\n\n---\n\nText[^1]\n\n[^1]: note'],
    ['empty', ''],
  ])('%s', (_name, text) => {
    expect(viaWorker(text)).toBe(onPage(text));
  });
});

it('counts a tree’s elements, stopping one past the limit', () => {
  const tree = markdownTree('- a\n- **b**\n\n`c`');
  // ul, two li, strong, p, code
  expect(elementCount(tree)).toBe(6);
  expect(elementCount(tree, 2)).toBe(3);
});
