import { afterEach, describe, expect, it, vi } from 'vitest';
import { warmUpFonts } from './fontWarmUp';

afterEach(() => vi.useRealTimers());

describe('warmUpFonts', () => {
  it('lays one piece out per task, unseen, and leaves nothing in the page', () => {
    vi.useFakeTimers();
    warmUpFonts(['<p>一</p>', '<p>二</p>', '<p>三</p>']);
    expect(document.body.children).toHaveLength(0);
    const seen: string[] = [];
    for (let i = 0; i < 3; i++) {
      vi.advanceTimersToNextTimer();
      const host = document.body.firstElementChild as HTMLElement | null;
      seen.push(host ? `${host.style.visibility} ${host.textContent}` : 'gone');
    }
    expect(seen).toEqual(['hidden 一', 'hidden 一二', 'gone']);
    vi.advanceTimersToNextTimer();
    expect(document.body.children).toHaveLength(0);
  });
});
