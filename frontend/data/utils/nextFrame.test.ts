import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { nextFrame } from './nextFrame';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'setTimeout', 'clearTimeout', 'performance'] });
});
afterEach(() => vi.useRealTimers());

// Fake frames come every 16 ms; a view that shows none is modelled by a frame wait that never ends.
function noFrames() {
  vi.spyOn(globalThis, 'requestAnimationFrame').mockImplementation(() => 1);
}

describe('nextFrame', () => {
  it('runs once, at the frame when one comes, and not after a cancel', () => {
    const cb = vi.fn();
    nextFrame(cb);
    vi.advanceTimersByTime(20);
    expect(cb).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(100);
    expect(cb).toHaveBeenCalledTimes(1);
    const other = vi.fn();
    nextFrame(other)();
    vi.advanceTimersByTime(100);
    expect(other).not.toHaveBeenCalled();
  });

  it('runs after the fallback delay in a view that shows no frames', () => {
    noFrames();
    const cb = vi.fn();
    nextFrame(cb, 50);
    vi.advanceTimersByTime(49);
    expect(cb).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(cb).toHaveBeenCalledTimes(1);
  });

  it('waits on for the frame when its fallback timer comes late, but not for ever', () => {
    noFrames();
    // Work held the page past the fallback time: each timer fires with the clock 100 ms on.
    const clock = performance.now.bind(performance);
    let lag = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => clock() + lag);
    const cb = vi.fn();
    nextFrame(cb, 50);
    let fired = 0;
    while (cb.mock.calls.length === 0 && fired < 10) {
      lag += 100;
      vi.advanceTimersByTime(50);
      fired++;
    }
    expect(fired).toBe(4);
  });
});
