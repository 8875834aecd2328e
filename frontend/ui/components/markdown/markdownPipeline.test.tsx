import '../../testing';
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup } from '@testing-library/react';
import { elementCount, markdownTree } from './markdownPipeline';
import { onPage, viaWorker } from './testing/formatted';

afterEach(cleanup);

describe('Markdown formatted off the page equals the page’s own', () => {
  it.each([
    ['code with a language', '```python\ndef f(x):\n    return x * 2  # twice\n```'],
    ['code without a language', '```\nplain <b>text</b>\n```'],
    ['code opening with blank lines', '```js\n\n\nlet a = "<&>";\n```'],
    ['code with an unknown language', '```klingon\nqaStaH nuq\n```'],
    ['inline code and emphasis', '文字 **粗体** *斜体* ~~删除~~ `code` 结束'],
    ['GFM table', '| a | b |\n|:--|--:|\n| 1 | **2** |\n| x | `y` |'],
    ['task list', '- [x] done\n- [ ] open\n  - [ ] nested'],
    ['links', '[ok](https://example.com "t") [bad](javascript:alert(1)) <https://a.b/c> www.example.org [rel](/x?y=1#z) ![img](data:x)'],
    ['raw HTML', 'Hello <b>bold</b> <script>alert(1)</script>\n\n<div onclick="x()">block</div>'],
    ['nested lists', '1. one\n   - a\n     1. deep\n2. two\n\n> quote\n> - in quote'],
    ['headings, rule, footnote', '# H1\n## H2\n### H3\n#### H4\n\n---\n\nText[^1]\n\n[^1]: note'],
    ['quotes, ampersands and brackets in attributes', '[x](<https://a.b/?q=1&r=2> "say \\"hi\\" & <go> \'o\'")'],
    ['entities and quotes', 'a &amp; b &lt;c&gt; "d" \'e\' &copy; \\* x'],
    ['empty', ''],
  ])('%s', (_name, text) => {
    const [worker, page] = [viaWorker(text), onPage(text)];
    // The same nodes, whatever order attributes are written in.
    if (!worker.isEqualNode(page)) expect(worker.innerHTML).toBe(page.innerHTML);
  });
});

it('counts a tree’s elements, stopping one past the limit', () => {
  const tree = markdownTree('- a\n- **b**\n\n`c`');
  // ul, two li, strong, p, code
  expect(elementCount(tree)).toBe(6);
  expect(elementCount(tree, 2)).toBe(3);
});
