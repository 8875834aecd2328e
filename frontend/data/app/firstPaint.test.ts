import { afterEach, describe, expect, it, vi } from 'vitest';

// The hold is module state: each case gets a fresh module.
async function fresh() {
  vi.resetModules();
  return import('./firstPaint');
}

describe('afterFirstPaint', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('runs at once when nothing holds it', async () => {
    const { afterFirstPaint } = await fresh();
    const work = vi.fn();
    afterFirstPaint(work);
    expect(work).toHaveBeenCalledTimes(1);
  });

  it('held work waits for the second frame after the first screen, in the order it was given', async () => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => frames.push(cb));
    const { holdUntilFirstPaint, firstScreenCommitted, afterFirstPaint } = await fresh();
    holdUntilFirstPaint();
    const order: string[] = [];
    afterFirstPaint(() => order.push('centre'));
    afterFirstPaint(() => order.push('start-up'));
    await Promise.resolve();
    expect(order).toEqual([]);
    firstScreenCommitted();
    firstScreenCommitted(); // a second commit asks for no second wait
    expect(frames).toHaveLength(1);
    frames.shift()!(0);
    await Promise.resolve();
    expect(order).toEqual([]);
    frames.shift()!(16);
    await vi.waitFor(() => expect(order).toEqual(['centre', 'start-up']));
    afterFirstPaint(() => order.push('later'));
    await vi.waitFor(() => expect(order).toEqual(['centre', 'start-up', 'later']));
  });

  it('does not wait for frames that never come', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('requestAnimationFrame', () => 0);
    const { holdUntilFirstPaint, firstScreenCommitted, afterFirstPaint } = await fresh();
    holdUntilFirstPaint();
    const work = vi.fn();
    afterFirstPaint(work);
    firstScreenCommitted();
    await vi.advanceTimersByTimeAsync(999);
    expect(work).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(work).toHaveBeenCalledTimes(1);
  });
});
