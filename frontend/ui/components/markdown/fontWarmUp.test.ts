import '../../testing';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { markdownStyleSheet } from './MarkdownRenderer';

afterEach(() => vi.useRealTimers());

describe('warmUpFonts', () => {
  it('lays one piece out per task, leaves nothing in the page, and uses only classes the sheet styles', async () => {
    vi.useFakeTimers();
    vi.resetModules();
    const { warmUpFonts } = await import('./fontWarmUp');
    warmUpFonts('font-size: 16px');
    warmUpFonts('font-size: 16px');
    const host = () => document.querySelector<HTMLElement>('.markdown-body')?.parentElement ?? null;
    expect(host()).toBeNull();

    vi.advanceTimersToNextTimer();
    expect(host()!.getAttribute('aria-hidden')).toBe('true');
    expect(host()!.firstElementChild!.children).toHaveLength(1);
    vi.advanceTimersToNextTimer();
    expect(host()!.firstElementChild!.children).toHaveLength(2);

    const used = new Set<string>();
    while (host()) {
      for (const el of host()!.querySelectorAll('[class]')) for (const name of el.classList) if (name.startsWith('md-')) used.add(name);
      vi.advanceTimersToNextTimer();
    }
    expect(document.body.children).toHaveLength(0);
    const sheet = markdownStyleSheet();
    expect(used.size).toBeGreaterThan(15);
    for (const name of used) expect(sheet).toContain(`.${name} {`);
  });
});
