import { render } from '@testing-library/react';
import { renderToStaticMarkup } from 'react-dom/server';
import { formatted, markdownTree } from '../markdownPipeline';
import { formattedElements, renderBlock } from '../MarkdownRenderer';

/** What the page makes of a worker's answer for `text`: the answer crosses a structured clone, and
 *  the page turns the copy into elements and places what came as HTML. */
export const workerElements = (text: string) => formattedElements(structuredClone(formatted(markdownTree(text))));

// The page's own elements are read back through a parse, as the page holds them.
export function viaWorker(text: string): HTMLElement {
  return render(<>{workerElements(text)}</>).container;
}
export function onPage(text: string): HTMLElement {
  const box = document.createElement('div');
  box.innerHTML = renderToStaticMarkup(<>{renderBlock(text)}</>);
  return box;
}
