// Formats Markdown texts off the page's thread: each request { id, text } is answered with
// { id, tree } (the finished HTML tree) or { id, error }.
import { markdownTree } from './markdownPipeline';

self.onmessage = (event: MessageEvent<{ id: number; text: string }>) => {
  const { id, text } = event.data;
  try {
    self.postMessage({ id, tree: markdownTree(text) });
  } catch (err) {
    self.postMessage({ id, error: String(err) });
  }
};
