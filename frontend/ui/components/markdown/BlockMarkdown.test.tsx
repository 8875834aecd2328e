import { act, cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BlockMarkdown, createFormatAhead } from './BlockMarkdown';
import type { ReactNode } from 'react';
import { MAX_FORMATTED_CHARS, MAX_NESTING, MAX_PAGE_CHARS } from './markdownWeight';

afterEach(cleanup);

describe('BlockMarkdown', () => {
  it('renders each group once, keeps unchanged groups in place as the text grows, and reuses them in a new tree', () => {
    const calls: string[] = [];
    const renderBlock = vi.fn((text: string) => {
      calls.push(text);
      return <section data-block="">{text}</section>;
    });
    const part = (i: number) => `para ${i} ${'x'.repeat(1300)}\n`;
    const text2 = [part(0), part(1)].join('\n');
    const { container, rerender } = render(<BlockMarkdown content={text2} renderBlock={renderBlock} />);
    const first = container.querySelector('section');
    expect(calls).toHaveLength(2);
    rerender(<BlockMarkdown content={[part(0), part(1), 'tail'].join('\n')} renderBlock={renderBlock} />);
    expect(container.querySelector('section')).toBe(first);
    expect(calls.slice(2)).toEqual(['tail']);
    render(<BlockMarkdown content={text2} renderBlock={renderBlock} />);
    expect(calls).toHaveLength(3);
  });

  it('shows what it has not formatted yet as plain text and formats it in later frames', async () => {
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'setTimeout', 'clearTimeout', 'performance'] });
    try {
      const renderBlock = (text: string) => {
        vi.advanceTimersByTime(40);
        return <section>{text.slice(0, 8)}</section>;
      };
      const content = Array.from({ length: 4 }, (_, i) => `p${i} ${'y'.repeat(1300)}\n`).join('\n');
      const { container, rerender } = render(<BlockMarkdown content={content} renderBlock={renderBlock} progressive />);
      expect(container.querySelectorAll('section')).toHaveLength(1);
      expect(container.textContent).toContain('p3 yyy');
      for (let i = 0; i < 5; i++) await act(async () => vi.advanceTimersByTime(50));
      expect(container.querySelectorAll('section')).toHaveLength(4);
      // A finished text reuses what was formatted live and formats the rest in a bounded render too.
      const more = content + '\n' + Array.from({ length: 3 }, (_, i) => `q${i} ${'z'.repeat(1300)}\n`).join('\n');
      const before = performance.now();
      rerender(<BlockMarkdown content={more} renderBlock={renderBlock} />);
      expect(performance.now() - before).toBe(80);
      expect(container.querySelectorAll('section')).toHaveLength(6);
      await act(async () => vi.advanceTimersByTime(50));
      expect(container.querySelectorAll('section')).toHaveLength(7);
    } finally {
      vi.useRealTimers();
    }
  });
  it('mounts a long finished text over a few frames, each with a bounded amount of newly formatted text', async () => {
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'setTimeout', 'clearTimeout'] });
    try {
      const renderBlock = (text: string) => <section>{text.slice(0, 3)}</section>;
      const content = Array.from({ length: 40 }, (_, i) => `m${String(i).padStart(2, '0')} ${'v'.repeat(1300)}\n`).join('\n');
      const { container } = render(<BlockMarkdown content={content} renderBlock={renderBlock} />);
      const first = container.querySelectorAll('section').length;
      expect(first).toBeGreaterThan(0);
      expect(first).toBeLessThan(40);
      expect(container.querySelectorAll('p[data-waiting]')).toHaveLength(40 - first);
      for (let i = 0; i < 4; i++) await act(async () => vi.advanceTimersByTime(20));
      expect(container.querySelectorAll('section')).toHaveLength(40);
      expect(container.querySelector('p[data-waiting]')).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });
  it('formats the finished groups a render left between frames, each once, and mounts them at the next frame', async () => {
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'setTimeout', 'clearTimeout'] });
    let clock = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => clock);
    try {
      const calls: string[] = [];
      const renderBlock = (text: string) => {
        calls.push(text.slice(0, 2));
        clock += 40;
        return <section>{text.slice(0, 2)}</section>;
      };
      const content = Array.from({ length: 4 }, (_, i) => `p${i} ${'y'.repeat(1300)}\n`).join('\n');
      const { container, rerender } = render(<BlockMarkdown content={content} renderBlock={renderBlock} progressive />);
      expect(calls).toEqual(['p0']);
      // Between frames: the finished groups, not the last one, which may still grow.
      await act(async () => vi.advanceTimersByTime(1));
      expect(calls).toEqual(['p0', 'p1', 'p2']);
      expect(container.querySelectorAll('section')).toHaveLength(1);
      await act(async () => vi.advanceTimersByTime(16));
      expect(calls).toEqual(['p0', 'p1', 'p2', 'p3']);
      expect(container.querySelectorAll('section')).toHaveLength(4);
      // The finished reply formats nothing again.
      rerender(<BlockMarkdown content={content} renderBlock={renderBlock} />);
      await act(async () => vi.advanceTimersByTime(100));
      expect(calls).toHaveLength(4);
      expect(container.querySelectorAll('section')).toHaveLength(4);
    } finally {
      vi.restoreAllMocks();
      vi.useRealTimers();
    }
  });

  describe('with a formatter off the page', () => {
    const part = (tag: string, i: number) => `${tag}${i} ${'w'.repeat(1300)}\n`;
    const textOf = (tag: string, n: number) => Array.from({ length: n }, (_, i) => part(tag, i)).join('\n');

    it('hands a streamed text’s groups to it, each once, holding back a burst until formatted', async () => {
      vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'setTimeout', 'clearTimeout'] });
      try {
        const onPage: string[] = [];
        const away: string[] = [];
        const renderBlock = (text: string) => {
          onPage.push(text.slice(0, 2));
          return <section>{text.slice(0, 2)}</section>;
        };
        const formatAhead = (text: string) => {
          away.push(text.slice(0, 2));
          return Promise.resolve(<article>{text.slice(0, 2)}</article>);
        };
        const articles = (c: HTMLElement) => [...c.querySelectorAll('article')].map((e) => e.textContent);
        const props = { renderBlock, formatAhead };
        const { container, rerender } = render(<BlockMarkdown content="a" {...props} progressive />);
        expect(container.textContent).toBe('a');
        // A burst: the group shown while it grew stays as text, the new ones wait unseen for their
        // formatted form, and the growing last one after them.
        const content = textOf('a', 3);
        rerender(<BlockMarkdown content={content} {...props} progressive />);
        expect(away).toEqual(['a0', 'a1']);
        expect(container.textContent).toMatch(/^a0 w+\n$/);
        rerender(<BlockMarkdown content={content + 'more'} {...props} progressive />);
        await act(async () => vi.advanceTimersByTime(20));
        expect(articles(container)).toEqual(['a0', 'a1']);
        expect(container.textContent).toContain('a2 www');
        // Finished, the last group goes off the page too; shown already, it stays as text meanwhile.
        rerender(<BlockMarkdown content={content + 'more'} {...props} />);
        expect(container.textContent).toContain('a2 www');
        await act(async () => vi.advanceTimersByTime(20));
        expect(onPage).toEqual([]);
        expect(away).toEqual(['a0', 'a1', 'a2']);
        expect(articles(container)).toEqual(['a0', 'a1', 'a2']);
      } finally {
        vi.useRealTimers();
      }
    });

    it('takes a stream’s finished groups from the stream itself, each once, and the view then asks for none again', async () => {
      const away: string[] = [];
      const renderBlock = vi.fn((text: string) => <section>{text.slice(0, 2)}</section>);
      const formatAhead = (text: string) => {
        away.push(text.slice(0, 2));
        return Promise.resolve(<article>{text.slice(0, 2)}</article>);
      };
      const feed = createFormatAhead(renderBlock, formatAhead);
      const text = textOf('s', 4);
      // The stream grows between the view's renders: each finished group is handed on as it ends,
      // the growing last one never.
      for (let n = 100; n < text.length; n += 700) feed.feed(text.slice(0, n));
      feed.feed(text);
      expect(away).toEqual(['s0', 's1', 's2']);
      await act(async () => undefined);
      const { container } = render(<BlockMarkdown content={text} renderBlock={renderBlock} formatAhead={formatAhead} progressive />);
      expect([...container.querySelectorAll('article')].map((e) => e.textContent)).toEqual(['s0', 's1', 's2']);
      expect(away).toEqual(['s0', 's1', 's2']);
      expect(renderBlock).not.toHaveBeenCalled();
    });

    it('at the end of a stream hands on the rest, its last group too, and waits for the answers a bounded time', async () => {
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
      try {
        const answers = new Map<string, () => void>();
        const renderBlock = (text: string) => <section>{text.slice(0, 2)}</section>;
        const formatAhead = (text: string) =>
          new Promise<ReactNode>((resolve) => answers.set(text.slice(0, 2), () => resolve(<article>{text.slice(0, 2)}</article>)));
        const ended = async (ahead: ReturnType<typeof createFormatAhead>, text: string) => {
          let done = false;
          void ahead.finish(text, 100).then(() => (done = true));
          await act(async () => undefined);
          return () => done;
        };
        const ahead = createFormatAhead(renderBlock, formatAhead);
        const text = textOf('e', 3);
        ahead.feed(text);
        expect([...answers.keys()]).toEqual(['e0', 'e1']);
        const done = await ended(ahead, text);
        expect([...answers.keys()]).toEqual(['e0', 'e1', 'e2']);
        answers.get('e2')!();
        answers.get('e0')!();
        await act(async () => undefined);
        expect(done()).toBe(false);
        answers.get('e1')!();
        await act(async () => undefined);
        expect(done()).toBe(true);
        // An answer that does not come holds the end back no longer than asked.
        const late = createFormatAhead(renderBlock, formatAhead);
        const lateDone = await ended(late, textOf('l', 2));
        await act(async () => vi.advanceTimersByTime(99));
        expect(lateDone()).toBe(false);
        await act(async () => vi.advanceTimersByTime(1));
        expect(lateDone()).toBe(true);
      } finally {
        vi.useRealTimers();
      }
    });

    it('keeps a live text’s new groups unmounted while its end is far below the view, and mounts them once near or complete', async () => {
      vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'setTimeout', 'clearTimeout'] });
      try {
        const renderBlock = (text: string) => <section>{text.slice(0, 2)}</section>;
        const formatAhead = (text: string) => Promise.resolve(<article>{text.slice(0, 2)}</article>);
        const props = { renderBlock, formatAhead };
        const shown = (c: HTMLElement) => [...c.querySelectorAll('article')].map((e) => e.textContent);
        const { container, rerender } = render(<BlockMarkdown content={textOf('v', 2)} {...props} progressive />);
        await act(async () => vi.advanceTimersByTime(20));
        expect(shown(container)).toEqual(['v0']);
        const first = container.querySelector('article');
        // Far below: the group shown as live text gets its formatted form, what came since is
        // neither formatted nor plain text in the page.
        rerender(<BlockMarkdown content={textOf('v', 5)} {...props} progressive holdUnseen />);
        for (let i = 0; i < 4; i++) await act(async () => vi.advanceTimersByTime(20));
        expect(shown(container)).toEqual(['v0', 'v1']);
        expect(container.textContent).not.toContain('v2 ');
        // Near again: the held groups come in, the shown one stays the same element.
        rerender(<BlockMarkdown content={textOf('v', 6)} {...props} progressive />);
        await act(async () => vi.advanceTimersByTime(20));
        expect(shown(container)).toEqual(['v0', 'v1', 'v2', 'v3', 'v4']);
        expect(container.querySelector('article')).toBe(first);
        // Held again, then complete: everything shows though the end is still far.
        rerender(<BlockMarkdown content={textOf('v', 9)} {...props} progressive holdUnseen />);
        await act(async () => vi.advanceTimersByTime(20));
        expect(shown(container)).toHaveLength(6);
        rerender(<BlockMarkdown content={textOf('v', 9)} {...props} holdUnseen />);
        for (let i = 0; i < 4; i++) await act(async () => vi.advanceTimersByTime(20));
        expect(shown(container)).toEqual(Array.from({ length: 9 }, (_, i) => `v${i}`));
      } finally {
        vi.useRealTimers();
      }
    });

    it('shows a held group as text once it has waited a moment', async () => {
      vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'setTimeout', 'clearTimeout', 'performance'] });
      try {
        const renderBlock = (text: string) => <section>{text.slice(0, 2)}</section>;
        const formatAhead = () => new Promise<undefined>(() => undefined);
        const { container } = render(
          <BlockMarkdown content={textOf('h', 3)} renderBlock={renderBlock} formatAhead={formatAhead} progressive />,
        );
        expect(container.textContent).toBe('');
        for (let i = 0; i < 8; i++) await act(async () => vi.advanceTimersByTime(20));
        expect(container.querySelectorAll('p[data-waiting]')).toHaveLength(3);
        expect(container.textContent).toContain('h2 www');
      } finally {
        vi.useRealTimers();
      }
    });

    it('a finished text formats little on the page and hands the rest to it', () => {
      let clock = 0;
      const now = vi.spyOn(performance, 'now').mockImplementation(() => clock);
      try {
        const onPage: string[] = [];
        const away: string[] = [];
        const renderBlock = (text: string) => {
          onPage.push(text.split(' ')[0]);
          clock += 5;
          return <section>{text.slice(0, 2)}</section>;
        };
        const formatAhead = (text: string) => {
          away.push(text.split(' ')[0]);
          return new Promise<undefined>(() => undefined);
        };
        render(<BlockMarkdown content={textOf('f', 12)} renderBlock={renderBlock} formatAhead={formatAhead} />);
        expect(onPage.length).toBeLessThanOrEqual(2);
        // Every finished group is taken by one side; the last one is formatted on the page in a later frame.
        expect([...onPage, ...away].sort()).toEqual(Array.from({ length: 11 }, (_, i) => `f${i}`).sort());
      } finally {
        now.mockRestore();
      }
    });

    it.each([
      ['cannot take it', () => undefined],
      ['answers nothing', () => Promise.resolve(undefined)],
      ['fails', () => Promise.reject(new Error('worker gone'))],
    ])('formats on the page where it %s', async (_name, formatAhead) => {
      vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'setTimeout', 'clearTimeout'] });
      try {
        const renderBlock = (text: string) => <section>{text.slice(0, 2)}</section>;
        const { container } = render(
          <BlockMarkdown content={textOf(_name[0], 3)} renderBlock={renderBlock} formatAhead={formatAhead} progressive />,
        );
        for (let i = 0; i < 4; i++) await act(async () => vi.advanceTimersByTime(20));
        expect(container.querySelectorAll('section')).toHaveLength(3);
      } finally {
        vi.useRealTimers();
      }
    });
  });

  describe('groups too costly for the page', () => {
    const deep = (tag: string) => Array.from({ length: MAX_NESTING + 1 }, (_, i) => `${'  '.repeat(i)}- ${tag}${i}`).join('\n');
    const long = (tag: string) => `${tag} ${'word '.repeat(MAX_PAGE_CHARS / 5)}`;
    const plainText = (c: HTMLElement) => [...c.querySelectorAll('p[data-plain-text]')].map((p) => p.textContent);

    it('a group nested past the bound is plain text for good, live and stored, and never formatted', async () => {
      const renderBlock = vi.fn((text: string) => <section>{text}</section>);
      const formatAhead = vi.fn(() => Promise.resolve(<article />));
      const text = deep('n');
      const { container, rerender } = render(
        <BlockMarkdown content={text} renderBlock={renderBlock} formatAhead={formatAhead} progressive />,
      );
      expect(plainText(container)).toEqual([text]);
      rerender(<BlockMarkdown content={text} renderBlock={renderBlock} formatAhead={formatAhead} />);
      await act(async () => undefined);
      expect(plainText(container)).toEqual([text]);
      expect(renderBlock).not.toHaveBeenCalled();
      expect(formatAhead).not.toHaveBeenCalled();
    });

    it('a long group is formatted only off the page, once it no longer grows', async () => {
      const renderBlock = vi.fn((text: string) => <section>{text.slice(0, 2)}</section>);
      const formatAhead = vi.fn((text: string) => Promise.resolve(<article>{text.slice(0, 2)}</article>));
      const text = long('L1');
      const props = { renderBlock, formatAhead };
      const { container, rerender } = render(<BlockMarkdown content={text} {...props} progressive />);
      // Still growing: shown as it stands, waiting.
      expect(container.querySelector('p:not([data-plain-text])')?.textContent).toBe(text);
      expect(formatAhead).not.toHaveBeenCalled();
      rerender(<BlockMarkdown content={text} {...props} />);
      await act(async () => undefined);
      rerender(<BlockMarkdown content={text} {...props} />);
      expect(formatAhead).toHaveBeenCalledTimes(1);
      expect(container.querySelector('article')?.textContent).toBe('L1');
      expect(renderBlock).not.toHaveBeenCalled();
    });

    it('a text past the formatted length shows its later groups as plain text, live and stored, and formats none of them', async () => {
      const group = (i: number) => `g${i} ${'word '.repeat(2_000)}`;
      const text = Array.from({ length: Math.ceil(MAX_FORMATTED_CHARS / 10_000) + 5 }, (_, i) => group(i)).join('\n\n');
      const formatted = new Set<string>();
      const renderBlock = (t: string) => (formatted.add(t.split(' ')[0]), (<article>{t.split(' ')[0]}</article>));
      const formatAhead = (t: string) => Promise.resolve(renderBlock(t));
      const props = { renderBlock, formatAhead };
      const { container, rerender } = render(<BlockMarkdown content={text} {...props} progressive />);
      rerender(<BlockMarkdown content={text} {...props} />);
      const tags = (sel: string) => [...container.querySelectorAll(sel)].map((e) => e.textContent!.split(' ')[0]);
      await waitFor(() => expect(tags('article').length + tags('p[data-plain-text]').length).toBe(text.split('\n\n').length), {
        timeout: 5000,
      });
      const shownFormatted = tags('article');
      const plain = tags('p[data-plain-text]');
      expect(plain.length).toBeGreaterThan(3);
      expect(shownFormatted.length * 10_000).toBeLessThanOrEqual(MAX_FORMATTED_CHARS + 10_010);
      expect([...shownFormatted, ...plain]).toEqual(text.split('\n\n').map((g) => g.split(' ')[0]));
      for (const tag of plain) expect(formatted.has(tag)).toBe(false);
    });

    it.each([
      ['no formatter off the page', undefined],
      ['a formatter that answers nothing', () => Promise.resolve(undefined)],
    ])('a long group with %s is plain text for good', async (name, formatAhead) => {
      const renderBlock = vi.fn((text: string) => <section>{text}</section>);
      const text = long(`L-${name}`);
      const { container, rerender } = render(<BlockMarkdown content={text} renderBlock={renderBlock} formatAhead={formatAhead} />);
      await act(async () => undefined);
      rerender(<BlockMarkdown content={text} renderBlock={renderBlock} formatAhead={formatAhead} />);
      expect(plainText(container)).toEqual([text]);
      expect(renderBlock).not.toHaveBeenCalled();
    });
  });
});
