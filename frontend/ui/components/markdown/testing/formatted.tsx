import { render } from '@testing-library/react';
import { renderToStaticMarkup } from 'react-dom/server';
import { htmlGroup, markdownTree } from '../markdownPipeline';
import { formattedElements, renderBlock } from '../MarkdownRenderer';

// What the worker posts back crosses a structured clone; the page turns the copy into elements, and
// places what came as HTML. The page's own elements are read back through a parse, as the page holds them.
export function viaWorker(text: string): HTMLElement {
  const tree = markdownTree(text);
  const group = htmlGroup(tree);
  return render(<>{formattedElements(structuredClone(group ? { group } : { tree }))}</>).container;
}
export function onPage(text: string): HTMLElement {
  const box = document.createElement('div');
  box.innerHTML = renderToStaticMarkup(<>{renderBlock(text)}</>);
  return box;
}
