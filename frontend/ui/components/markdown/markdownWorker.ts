// Formats Markdown texts off the page's thread: each request { id, text, maxElements } is answered
// with { id, tree } (the finished HTML tree), { id, tooLarge: true } when the tree has more than
// `maxElements` elements (the page would take too long to show them), or { id, error }.
import { elementCount, markdownTree } from './markdownPipeline';

self.onmessage = (event: MessageEvent<{ id: number; text: string; maxElements?: number }>) => {
  const { id, text, maxElements = Infinity } = event.data;
  try {
    const tree = markdownTree(text);
    if (elementCount(tree, maxElements) > maxElements) self.postMessage({ id, tooLarge: true });
    else self.postMessage({ id, tree });
  } catch (err) {
    self.postMessage({ id, error: String(err) });
  }
};
