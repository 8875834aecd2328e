import '../../testing';
import { act, render, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { MarkdownRenderer, markdownFontPieces, markdownStyleSheet } from './MarkdownRenderer';

function md(content: string) {
  return render(<MarkdownRenderer content={content} />).container.firstElementChild as HTMLElement;
}
// The element records come from the renderer's style sheet.
const css = (el: Element) => getComputedStyle(el);

describe('MarkdownRenderer code boxes', () => {
  it.each([
    ['```sql\nSELECT id FROM t WHERE n = 1;\n```', 'sql', true],
    ['```\nSELECT 1;\n```', 'text', false],
    ['```klingon\nqaStaH nuq\n```', 'klingon', false],
    ['```ts\nconst a: number = 1;\n```', 'ts', true],
    ['```python extra words\ndef f(): return "x"\n```', 'python', true],
  ])('%j → label %s, highlighted %s', (src, label, highlighted) => {
    const root = md(src);
    const box = root.querySelector('[data-code-box]') as HTMLElement;
    expect(box).not.toBeNull();
    const header = box.firstElementChild as HTMLElement;
    expect(header.textContent).toBe(label);
    expect(css(header).textTransform).toBe('uppercase');
    const code = box.querySelector('pre > code')!;
    expect(code.querySelectorAll('[class^="hljs-"]').length > 0).toBe(highlighted);
    if (highlighted) expect(code.classList.contains('hljs')).toBe(true);
  });

  it('the pre carries the scrolling content record', () => {
    const pre = md('```js\nlet x = 1\n```').querySelector('pre')!;
    expect(css(pre).maxHeight).toBe('500px');
    expect(css(pre).overflow).toBe('auto');
  });
});

describe('MarkdownRenderer safety', () => {
  it('shows raw HTML as text', () => {
    const root = md('Hello <b>bold</b> <script>alert(1)</script> <img src=x onerror=alert(1)>');
    expect(root.querySelector('b, script, img')).toBeNull();
    expect(root.textContent).toContain('<b>bold</b>');
    expect(root.textContent).toContain('<script>');
  });

  it.each([
    ['[x](javascript:alert(1))', ''],
    ['[x](vbscript:msgbox)', ''],
    ['[x](data:text/html,hi)', ''],
    ['[x](docs/readme.md)', 'docs/readme.md'],
    ['[x](#frag)', '#frag'],
    ['[x](https://example.org/a?b=1)', 'https://example.org/a?b=1'],
    ['[x](mailto:a@b.c)', 'mailto:a@b.c'],
  ])('%s → href %j', (src, href) => {
    const a = md(src).querySelector('a')!;
    expect(a.getAttribute('href') ?? '').toBe(href);
    expect(a.getAttribute('target')).toBe('_blank');
    expect(a.getAttribute('rel')).toBe('noopener noreferrer');
  });

  it('filters image addresses too', () => {
    expect(md('![i](javascript:x)').querySelector('img')!.getAttribute('src') ?? '').toBe('');
  });
});

describe('MarkdownRenderer elements', () => {
  it('inline code uses the code record', () => {
    const code = md('use `npm ci` here').querySelector('code')!;
    expect(css(code).fontFamily).toContain('SFMono-Regular');
    expect(css(code).color).toBe('rgb(51, 51, 51)');
  });

  it('GFM table with collapsed borders and grey head', () => {
    const root = md('| a | b |\n|---|---|\n| 1 | 2 |');
    const table = root.querySelector('table')!;
    expect(css(table).borderCollapse).toBe('collapse');
    expect(css(root.querySelector('thead')!).backgroundColor).toBe('rgb(245, 245, 245)');
    expect(css(root.querySelector('th')!).border).toBe('1px solid rgb(224, 224, 224)');
  });

  it.each([false, true])('table columns keep the alignment they are written with (live %s)', (live) => {
    const root = render(<MarkdownRenderer live={live} content={'| a | b | c | d |\n|:--|:-:|--:|---|\n| 1 | 2 | 3 | 4 |'} />).container;
    const align = (sel: string) => [...root.querySelectorAll(sel)].map((c) => css(c).textAlign);
    expect(align('th')).toEqual(['left', 'center', 'right', 'left']);
    expect(align('td')).toEqual(['left', 'center', 'right', '']);
    // The alignment is laid over the cell records, not in place of them.
    expect(css(root.querySelector('td:nth-child(3)')!).border).toBe('1px solid rgb(224, 224, 224)');
    expect(css(root.querySelector('th:nth-child(2)')!).fontWeight).toBe('bold');
  });

  it('soft break is a space, blank line a new paragraph', () => {
    const root = md('one\ntwo\n\nthree');
    const ps = root.querySelectorAll('p');
    expect(ps).toHaveLength(2);
    expect(ps[0].textContent).toBe('one\ntwo');
  });

  it('strikethrough, task list and autolink come from GFM', () => {
    const root = md('~~gone~~\n\n- [x] done\n\nsee https://example.org');
    expect(css(root.querySelector('del')!).textDecoration).toBe('line-through');
    expect(root.querySelector('input[type="checkbox"]')).not.toBeNull();
    expect(root.querySelector('a')!.getAttribute('href')).toBe('https://example.org');
  });

  it('a reference link and a footnote resolve to definitions further down, also as the text grows', () => {
    const text = 'see [docs][d] and a note[^1]\n\n## more\n\nbody\n\n[d]: https://d.example\n\n[^1]: the source';
    const { container, rerender } = render(<MarkdownRenderer content={text.slice(0, text.indexOf('[d]:'))} />);
    expect(container.querySelector('a[href="https://d.example"]')).toBeNull();
    rerender(<MarkdownRenderer content={text} />);
    const a = container.querySelector('a[href="https://d.example"]')!;
    expect(a.textContent).toBe('docs');
    expect(a.getAttribute('target')).toBe('_blank');
    expect(container.querySelector('a[href="#user-content-fn-1"]')).not.toBeNull();
    expect(container.textContent).toContain('the source');
  });

  it('empty content gives an empty container; style merges over it', () => {
    const root = render(<MarkdownRenderer content="" style={{ fontSize: '12px' }} />).container.firstElementChild as HTMLElement;
    expect(root.children).toHaveLength(0);
    expect(root.style.fontSize).toBe('12px');
    expect(root.style.lineHeight).toBe('1.6');
  });
});

describe('MarkdownRenderer layout of a streamed text', () => {
  const text = Array.from(
    { length: 30 },
    (_, i) => `## part ${i}\n\n${'word '.repeat(80)}\n\n- a\n- b\n\n\`\`\`js\nlet x = ${i};\n\`\`\``,
  ).join('\n\n');
  const laid = (root: Element) => Array.from(root.children).filter((e) => e.hasAttribute('data-laid')).length;

  it('defers its parts while it streams and lays every part out once it is complete; other texts are untouched', async () => {
    const { container, rerender } = render(<MarkdownRenderer content={text.slice(0, 2000)} live />);
    const root = container.firstElementChild!;
    expect(root.classList.contains('md-deferred')).toBe(true);
    expect(laid(root)).toBe(0);
    rerender(<MarkdownRenderer content={text} />);
    // The whole text shows, then every one of its parts is laid out.
    await waitFor(() => expect(root.children.length).toBeGreaterThan(100));
    await waitFor(() => expect(laid(root)).toBe(root.children.length));
    expect(root.classList.contains('md-deferred')).toBe(true);

    const stored = render(<MarkdownRenderer content={text} />).container.firstElementChild!;
    await waitFor(() => expect(stored.children.length).toBe(root.children.length));
    expect(stored.classList.contains('md-deferred')).toBe(false);
    expect(laid(stored)).toBe(0);
  });

  it('gives the parts held while its end was far below the view no box until their step comes', async () => {
    // The end's observer, told by the test whether the end is near the view.
    const observers: Array<(near: boolean) => void> = [];
    vi.stubGlobal(
      'IntersectionObserver',
      class {
        constructor(cb: (entries: Array<{ isIntersecting: boolean }>) => void) {
          observers.push((near) => cb([{ isIntersecting: near }]));
        }
        observe() {}
        disconnect() {}
      },
    );
    try {
      const far = (root: Element) => Array.from(root.children).filter((e) => e.hasAttribute('data-far')).length;
      const { container, rerender } = render(<MarkdownRenderer content={text.slice(0, 3000)} live />);
      const root = container.firstElementChild!;
      await waitFor(() => expect(root.children.length).toBeGreaterThan(5));
      act(() => observers.at(-1)!(false));
      rerender(<MarkdownRenderer content={text.slice(0, 9000)} live />);
      // What the live text shows, before and after its end went far (its last group formatted then).
      await waitFor(() => expect(root.querySelector('p[data-waiting]')).toBeNull());
      const before = Array.from(root.children).filter((e) => !e.hasAttribute('data-text-end'));
      rerender(<MarkdownRenderer content={text} />);
      await waitFor(() => expect(root.textContent).toContain('part 29'));
      expect(far(root)).toBeGreaterThan(20);
      // What was mounted while the text was live keeps its box.
      for (const part of before.filter((e) => e.isConnected)) expect(part.hasAttribute('data-far')).toBe(false);
      await waitFor(() => expect(laid(root)).toBe(root.children.length));

      // A text whose end is near when it completes hides nothing.
      const near = render(<MarkdownRenderer content={text.slice(0, 3000)} live />);
      near.rerender(<MarkdownRenderer content={text} />);
      await waitFor(() => expect(near.container.textContent).toContain('part 29'));
      expect(far(near.container.firstElementChild!)).toBe(0);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe('markdownFontPieces', () => {
  it('dresses its pieces only in classes the style sheet styles, in a Markdown container', () => {
    const host = document.createElement('div');
    host.innerHTML = markdownFontPieces().join('');
    const used = new Set(
      Array.from(host.querySelectorAll('[class]')).flatMap((el) => Array.from(el.classList).filter((n) => n.startsWith('md-'))),
    );
    expect(used.size).toBeGreaterThan(15);
    const sheet = markdownStyleSheet();
    for (const name of used) expect(sheet).toContain(`.${name} {`);
    for (const piece of host.children) expect(piece.classList.contains('markdown-body')).toBe(true);
    expect((host.firstElementChild as HTMLElement).style.fontSize).toBe('16px');
  });
});
