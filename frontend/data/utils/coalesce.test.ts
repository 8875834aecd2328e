import { describe, expect, it } from 'vitest';
import { coalesced } from './coalesce';

// A run that ends only when the test says so, counting how many overlap.
function controlledRun() {
  const ends: Array<() => void> = [];
  const state = { runs: 0, running: 0, most: 0 };
  const run = () =>
    new Promise<void>((resolve, reject) => {
      state.runs += 1;
      state.running += 1;
      state.most = Math.max(state.most, state.running);
      ends.push(() => {
        state.running -= 1;
        if (state.runs === 2) reject(new Error('second run fails'));
        else resolve();
      });
    });
  const endNext = async () => {
    ends.shift()!();
    await new Promise((r) => setTimeout(r, 0));
  };
  return { run, state, endNext };
}

describe('coalesced', () => {
  it('runs once at a time and folds every request made meanwhile into one more run', async () => {
    const { run, state, endNext } = controlledRun();
    const request = coalesced(run);
    const settled: number[] = [];
    const first = request().then(() => settled.push(1));
    const burst = Array.from({ length: 1000 }, () => request().then(() => settled.push(2)));
    expect(state).toEqual({ runs: 1, running: 1, most: 1 });

    await endNext();
    // The first request is answered by its own run; the burst waits for the run that started after it.
    expect(settled).toEqual([1]);
    expect(state.runs).toBe(2);
    // A request while the queued run runs is queued again (a failed run does not stop the next).
    const late = request();
    await endNext();
    await Promise.all([first, ...burst]);
    expect(settled).toHaveLength(1001);
    expect(state.runs).toBe(3);
    await endNext();
    await late;
    expect(state).toEqual({ runs: 3, running: 0, most: 1 });

    // Idle again: the next request runs at once.
    void request();
    expect(state.runs).toBe(4);
  });
});
