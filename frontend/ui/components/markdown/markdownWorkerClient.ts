// The page's side of the Markdown worker: one worker for the page, started on first use. Where
// no worker can run (tests, a failed start) or the worker breaks, requests answer undefined and
// the caller formats on the page.
import type { Root } from 'hast';

type Waiting = { resolve: (tree: Root | undefined) => void };

let worker: Worker | null | undefined;
let nextId = 1;
const waiting = new Map<number, Waiting>();

function giveUp(): void {
  worker?.terminate();
  worker = null;
  for (const w of waiting.values()) w.resolve(undefined);
  waiting.clear();
}

function start(): Worker | null {
  if (typeof Worker === 'undefined') return null;
  try {
    const w = new Worker(new URL('./markdownWorker.ts', import.meta.url), { type: 'module' });
    w.onmessage = (event: MessageEvent<{ id: number; tree?: Root; error?: string }>) => {
      const { id, tree } = event.data;
      const entry = waiting.get(id);
      waiting.delete(id);
      entry?.resolve(tree);
    };
    w.onerror = giveUp;
    w.onmessageerror = giveUp;
    return w;
  } catch {
    return null;
  }
}

/** The finished tree of a text from the worker; undefined where the worker cannot give it. */
export function treeFromWorker(text: string): Promise<Root | undefined> | undefined {
  if (worker === undefined) worker = start();
  if (worker === null) return undefined;
  const id = nextId++;
  const w = worker;
  return new Promise((resolve) => {
    waiting.set(id, { resolve });
    w.postMessage({ id, text });
  });
}
