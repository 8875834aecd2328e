// The page's side of the Markdown workers: a few workers for the page, started on first use and
// given texts in turn (a long reply's groups then format side by side). Where no worker can run
// (tests, a failed start) or a worker breaks, requests answer undefined and the caller formats on
// the page. A tree with more elements than asked for is answered null.
import type { Formatted } from './markdownPipeline';

const POOL_SIZE = 2;

type Waiting = { resolve: (answer: Formatted | null | undefined) => void };

let pool: Worker[] | undefined;
let turn = 0;
let nextId = 1;
const waiting = new Map<number, Waiting>();

function giveUp(): void {
  for (const w of pool ?? []) w.terminate();
  pool = [];
  for (const w of waiting.values()) w.resolve(undefined);
  waiting.clear();
}

function startOne(): Worker | undefined {
  try {
    const w = new Worker(new URL('./markdownWorker.ts', import.meta.url), { type: 'module' });
    w.onmessage = (event: MessageEvent<{ id: number; answer?: Formatted; tooLarge?: boolean; error?: string }>) => {
      const { id, answer, tooLarge } = event.data;
      const entry = waiting.get(id);
      waiting.delete(id);
      entry?.resolve(tooLarge ? null : answer);
    };
    w.onerror = giveUp;
    w.onmessageerror = giveUp;
    return w;
  } catch {
    return undefined;
  }
}

function start(): Worker[] {
  if (typeof Worker === 'undefined') return [];
  const started: Worker[] = [];
  for (let i = 0; i < POOL_SIZE; i++) {
    const w = startOne();
    if (w) started.push(w);
  }
  return started;
}

/** Whether texts can be formatted off the page's thread (until a worker breaks). */
export function workersAvailable(): boolean {
  return typeof Worker !== 'undefined' && (pool === undefined || pool.length > 0);
}

// Texts formatted by each new worker, one for the quicker parse and one for the full pipeline with the
// highlighter, so that the first reply's groups find both loaded and compiled. The engine compiles a
// function fully only after many runs: a few rounds take the first groups from several times slower
// to about their usual time. A reply's texts go before the rounds still left.
const WARM_UP_ROUNDS = 12;
const WARM_UP = [
  '## a\n\nb **c** *d* `e`\n\n- f\n- g\n\n```python\ndef h(i):\n    return i\n```\n',
  '[j](https://k) ~~l~~\n\n> m\n\n| n |\n| - |\n| o |\n\n```js\nlet p = 1;\n```\n',
];

/** Starts the workers ahead of the first reply, which then need not wait for them to load. */
export function warmUpWorkers(): void {
  if (pool !== undefined) return;
  pool = start();
  for (const w of pool) w.postMessage({ id: 0, warmUp: WARM_UP, rounds: WARM_UP_ROUNDS });
}

/** The finished tree of a text from a worker; null past `maxElements`; undefined where no worker can give it. */
export function treeFromWorker(text: string, maxElements?: number): Promise<Formatted | null | undefined> | undefined {
  pool ??= start();
  if (pool.length === 0) return undefined;
  const worker = pool[turn++ % pool.length];
  const id = nextId++;
  return new Promise((resolve) => {
    waiting.set(id, { resolve });
    worker.postMessage({ id, text, maxElements });
  });
}
