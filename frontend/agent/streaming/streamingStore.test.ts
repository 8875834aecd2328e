// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, renderHook } from '@testing-library/react';
import { StreamingStore, useStreamingMessage } from './streamingStore';

let n = 0;
const newId = () => `msg_${Date.now()}_t${n++}`;

describe('StreamingStore', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('reads the one shared idle state for an id without entry', () => {
    const a = StreamingStore.getStreamSnapshot('never');
    expect(a).toEqual({ content: '', reasoning: '', modelId: '', status: 'idle', timestamp: 0 });
    expect(StreamingStore.getStreamSnapshot('other')).toBe(a);
    expect(Object.isFrozen(a)).toBe(true);
  });

  it('keeps snapshot identity until text or status changes', () => {
    const id = newId();
    StreamingStore.startStream(id, 'm1');
    const s1 = StreamingStore.getStreamSnapshot(id);
    expect(s1.status).toBe('streaming');
    expect(StreamingStore.getStreamSnapshot(id)).toBe(s1);
    StreamingStore.updateContent(id, { content: '', reasoning: '', modelId: 'm2' });
    expect(StreamingStore.getStreamSnapshot(id)).toBe(s1);
    StreamingStore.updateContent(id, { content: 'a', reasoning: '', modelId: 'm2' });
    const s2 = StreamingStore.getStreamSnapshot(id);
    expect(s2).not.toBe(s1);
    expect(s2).toMatchObject({ content: 'a', modelId: 'm2', status: 'streaming' });
    StreamingStore.updateContent(id, { content: 'a', reasoning: '', modelId: 'm2', status: 'completed' });
    expect(StreamingStore.getStreamSnapshot(id)).not.toBe(s2);
  });

  it('updateContent creates entries and keeps status when none is given', () => {
    const a = newId();
    StreamingStore.updateContent(a, { content: 'x', reasoning: 'r', modelId: '' });
    expect(StreamingStore.getStreamSnapshot(a).status).toBe('streaming');
    const b = newId();
    StreamingStore.updateContent(b, { content: 'x', reasoning: '', modelId: '', status: 'completed' });
    expect(StreamingStore.getStreamSnapshot(b).status).toBe('completed');
    StreamingStore.updateContent(b, { content: 'xy', reasoning: '', modelId: '' });
    expect(StreamingStore.getStreamSnapshot(b)).toMatchObject({ content: 'xy', status: 'completed' });
    StreamingStore.startStream(a);
    StreamingStore.errorStream(a, 'boom');
    StreamingStore.updateContent(a, { content: 'late', reasoning: '', modelId: '' });
    expect(StreamingStore.getStreamSnapshot(a)).toMatchObject({ content: 'late', status: 'error' });
  });

  it('removes entries 5 minutes after completion and 1 minute after an error', () => {
    const c = newId();
    const e = newId();
    StreamingStore.startStream(c);
    StreamingStore.startStream(e);
    StreamingStore.completeStream(c);
    StreamingStore.errorStream(e, 'x');
    vi.advanceTimersByTime(59_999);
    expect(StreamingStore.getStreamSnapshot(e).status).toBe('error');
    vi.advanceTimersByTime(1);
    expect(StreamingStore.getStreamSnapshot(e)).toBe(StreamingStore.defaultState);
    vi.advanceTimersByTime(240_000 - 1);
    expect(StreamingStore.getStreamSnapshot(c).status).toBe('completed');
    vi.advanceTimersByTime(1);
    expect(StreamingStore.getStreamSnapshot(c).status).toBe('idle');
  });

  it('complete/error without entry do nothing and schedule nothing', () => {
    const before = vi.getTimerCount();
    StreamingStore.completeStream('missing');
    StreamingStore.errorStream('missing', 'x');
    expect(vi.getTimerCount()).toBe(before);
    expect(StreamingStore.getStreamSnapshot('missing').status).toBe('idle');
  });

  it('notifies from one timer for the changes until it fires, reading the listener set then', () => {
    const id = newId();
    const early = vi.fn();
    const late = vi.fn();
    const removed = vi.fn();
    StreamingStore.subscribe(id, early);
    const unsubRemoved = StreamingStore.subscribe(id, removed);
    StreamingStore.startStream(id);
    StreamingStore.updateContent(id, { content: 'a', reasoning: '', modelId: '' });
    expect(early).not.toHaveBeenCalled();
    StreamingStore.subscribe(id, late);
    unsubRemoved();
    vi.advanceTimersByTime(0);
    expect(early).toHaveBeenCalledTimes(1);
    expect(late).toHaveBeenCalledTimes(1);
    expect(removed).not.toHaveBeenCalled();
    // A change after the timer fired gets a timer of its own.
    StreamingStore.completeStream(id);
    vi.advanceTimersByTime(0);
    expect(early).toHaveBeenCalledTimes(2);
  });

  it('sets no timer when an id has no listeners', () => {
    const id = newId();
    const before = vi.getTimerCount();
    StreamingStore.startStream(id);
    StreamingStore.updateContent(id, { content: 'a', reasoning: '', modelId: '' });
    expect(vi.getTimerCount()).toBe(before);
  });
});

describe('useStreamingMessage', () => {
  it('re-renders with the live text and falls back to idle after cleanup', async () => {
    const id = newId();
    StreamingStore.startStream(id, 'm');
    const { result } = renderHook(() => useStreamingMessage(id));
    expect(result.current.status).toBe('streaming');
    for (let i = 0; i < 20; i++) {
      StreamingStore.updateContent(id, { content: 'x'.repeat(i + 1), reasoning: 'r', modelId: 'm' });
    }
    await act(async () => {
      await new Promise((r) => setTimeout(r, 50));
    });
    expect(result.current).toMatchObject({ content: 'x'.repeat(20), reasoning: 'r', status: 'streaming' });
    StreamingStore.cleanup(id);
    StreamingStore.startStream('other-' + id);
    expect(StreamingStore.getStreamSnapshot(id).status).toBe('idle');
  });

  it('coalesces many notifications into few renders', async () => {
    const id = newId();
    StreamingStore.startStream(id);
    let renders = 0;
    renderHook(() => {
      renders++;
      return useStreamingMessage(id);
    });
    const start = renders;
    for (let i = 0; i < 200; i++) {
      StreamingStore.updateContent(id, { content: String(i), reasoning: '', modelId: '' });
    }
    await act(async () => {
      await new Promise((r) => setTimeout(r, 60));
    });
    expect(renders - start).toBeGreaterThan(0);
    expect(renders - start).toBeLessThan(20);
  });
});

it('takes the latest text once per frame, the end of the stream at once, and drops a pending frame on unsubscribe', async () => {
  vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'setTimeout', 'clearTimeout'] });
  try {
    const id = 'frame-' + Math.random();
    StreamingStore.startStream(id);
    const seen: string[] = [];
    const { unmount } = renderHook(() => {
      const s = useStreamingMessage(id);
      seen.push(s.content);
      return s;
    });
    seen.length = 0;
    for (let i = 1; i <= 50; i++) StreamingStore.updateContent(id, { content: 'x'.repeat(i), reasoning: '', modelId: '' });
    await act(async () => vi.advanceTimersByTime(0));
    expect(seen).toEqual([]);
    await act(async () => vi.advanceTimersByTime(16));
    expect(seen).toEqual(['x'.repeat(50)]);
    // The end comes with its timer, not a frame later, and takes the pending frame's place.
    seen.length = 0;
    StreamingStore.updateContent(id, { content: 'z', reasoning: '', modelId: '' });
    StreamingStore.updateContent(id, { content: 'zz', reasoning: '', modelId: '', status: 'completed' });
    await act(async () => vi.advanceTimersByTime(0));
    expect(seen).toEqual(['zz']);
    await act(async () => vi.advanceTimersByTime(50));
    expect(seen).toEqual(['zz']);
    StreamingStore.updateContent(id, { content: 'y', reasoning: '', modelId: '', status: 'streaming' });
    await act(async () => vi.advanceTimersByTime(0));
    unmount();
    expect(vi.getTimerCount()).toBe(0);
    StreamingStore.cleanup(id);
  } finally {
    vi.useRealTimers();
  }
});
