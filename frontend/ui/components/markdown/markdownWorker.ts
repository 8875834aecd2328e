// Formats Markdown texts off the page's thread: each request { id, text, maxElements } is answered
// with { id, answer } (the finished HTML tree, mostly as HTML: `formatted`), { id, tooLarge: true } when the tree has more than
// `maxElements` elements (the page would take too long to show them), or { id, error }. A request
// { warmUp, rounds } formats those texts so many times, answering nothing.
import { elementCount, formatted, markdownTree } from './markdownPipeline';

// Formats the warm-up texts one per task, so that a reply's texts coming meanwhile go first.
function warmUp(texts: string[], rounds: number): void {
  let left = texts.length * rounds;
  const step = () => {
    if (left <= 0) return;
    const text = texts[--left % texts.length];
    try {
      formatted(markdownTree(text));
    } catch {
      return;
    }
    setTimeout(step, 0);
  };
  step();
}

self.onmessage = (event: MessageEvent<{ id: number; text: string; maxElements?: number; warmUp?: string[]; rounds?: number }>) => {
  const { id, text, maxElements = Infinity } = event.data;
  if (event.data.warmUp) {
    warmUp(event.data.warmUp, event.data.rounds ?? 1);
    return;
  }
  try {
    const tree = markdownTree(text);
    if (elementCount(tree, maxElements) > maxElements) self.postMessage({ id, tooLarge: true });
    else self.postMessage({ id, answer: formatted(tree) });
  } catch (err) {
    self.postMessage({ id, error: String(err) });
  }
};
