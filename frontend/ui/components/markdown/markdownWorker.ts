// Formats Markdown texts off the page's thread: each request { id, text, maxElements } is answered
// with { id, group } (the finished HTML tree as HTML, placed after its first part) or { id, tree } (where
// it does not open with an element), { id, tooLarge: true } when the tree has more than
// `maxElements` elements (the page would take too long to show them), or { id, error }.
import { elementCount, htmlGroup, markdownTree } from './markdownPipeline';

self.onmessage = (event: MessageEvent<{ id: number; text: string; maxElements?: number }>) => {
  const { id, text, maxElements = Infinity } = event.data;
  try {
    const tree = markdownTree(text);
    if (elementCount(tree, maxElements) > maxElements) self.postMessage({ id, tooLarge: true });
    else {
      const group = htmlGroup(tree);
      self.postMessage(group ? { id, group } : { id, tree });
    }
  } catch (err) {
    self.postMessage({ id, error: String(err) });
  }
};
