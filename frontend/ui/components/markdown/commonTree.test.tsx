import '../../testing';
import fc from 'fast-check';
import remarkGfm from 'remark-gfm';
import remarkParse from 'remark-parse';
import remarkRehype from 'remark-rehype';
import { unified } from 'unified';
import { describe, expect, it } from 'vitest';
import { commonTree } from './commonTree';
import { finishTree, markdownTree, sharedHighlight } from './markdownPipeline';

// The reference: remark and remark-rehype as the Markdown component runs them, finished alike.
const processor = unified().use(remarkParse).use(remarkGfm).use(remarkRehype, { allowDangerousHtml: true }).use(sharedHighlight);
function reference(text: string) {
  return JSON.parse(JSON.stringify(finishTree(processor.runSync(processor.parse(text)))));
}
const quick = (text: string) => JSON.parse(JSON.stringify(markdownTree(text)));

const reply = [
  '## 第 7 节：流式渲染',
  '',
  '这是一段用于测量的正文，包含 **粗体**、*斜体* 与 `行内代码`。The quick brown fox jumps over the lazy dog.',
  '',
  '- 要点一：7',
  '- 要点二：14',
  '',
  '```python',
  'def section_7(values):',
  '    return sum(v * 7 for v in values)',
  '```',
  '',
  '```js',
  'const f = (v) => v * 2;',
  '```',
].join('\n');

describe('the quicker parse', () => {
  it('takes an ordinary reply and gives the Markdown component’s markup', () => {
    expect(commonTree(reply)).toBeDefined();
    expect(quick(reply)).toEqual(reference(reply));
  });

  it.each([
    ['a link', 'see [x](https://a.b)'],
    ['an autolink literal', 'go to www.example.org now'],
    ['raw HTML', 'a <b>b</b>'],
    ['a table', '| a |\n|---|\n| 1 |'],
    ['a nested list', '- a\n  - b'],
    ['a lazy list continuation', '- a\nb'],
    ['an ordered list', '1. one'],
    ['a quote', '> q'],
    ['a setext heading', 'Title\n==='],
    ['an unclosed fence', '```js\nlet a'],
    ['a hard break', 'a  \nb'],
    ['strikethrough', '~~x~~'],
  ])('leaves %s to the full pipeline', (_name, text) => {
    expect(commonTree(text)).toBeUndefined();
  });

  it('gives the Markdown component’s markup for any text it takes', { timeout: 60_000 }, () => {
    const word = fc.constantFrom(
      '文字',
      'text',
      '**粗体**',
      '*斜体*',
      '`code`',
      '**a*b*c**',
      '***x***',
      '*',
      '**',
      '、',
      '。',
      '：',
      '(',
      ')',
      '"q"',
      '# ',
      '1',
      '=',
      '-',
      ' ',
      '`',
      '*a',
      'b*',
      '**“引”**',
      '，',
      'a',
      '“',
      '*文字*',
      '**b c**',
      '`x*y`',
    );
    const inlineLine = fc.array(word, { minLength: 1, maxLength: 8 }).map((w) => w.join(''));
    const line = fc.oneof(
      inlineLine,
      inlineLine.map((l) => `- ${l}`),
      inlineLine.map((l) => `## ${l}`),
      fc.constant(''),
      fc.constant(''),
      fc.constantFrom('```js\nlet a = 1;\n```', '```\nplain\n\n  text\n```', '```python\n```'),
    );
    fc.assert(
      fc.property(fc.array(line, { maxLength: 12 }), (lines) => {
        const text = lines.join('\n');
        expect(quick(text)).toEqual(reference(text));
      }),
      { numRuns: 300 },
    );
  });
});
