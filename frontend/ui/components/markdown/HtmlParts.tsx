// A group a worker formatted as HTML: its first part made by React, its children and every part
// after it parsed by the engine and placed right after that first part, among the text's other parts
// with no wrapper. React never sees those nodes; they go when the first part goes.
import { cloneElement, memo, useLayoutEffect, useRef, type ReactElement, type Ref } from 'react';
import { treeElements, type HtmlGroup } from './markdownPipeline';

type LeadProps = { ref?: Ref<Element>; dangerouslySetInnerHTML?: { __html: string } };

export const HtmlParts = memo(function HtmlParts({ lead, inner, rest }: HtmlGroup) {
  const first = useRef<Element | null>(null);
  useLayoutEffect(() => {
    const at = first.current;
    if (!at || !rest) return;
    const template = document.createElement('template');
    template.innerHTML = rest;
    const nodes = Array.from(template.content.childNodes);
    at.after(template.content);
    return () => {
      for (const node of nodes) node.remove();
    };
    // Placed again whenever the first part may be another element.
  }, [lead, inner, rest]);
  // A root of one element: the fragment's only child.
  const element = (treeElements({ type: 'root', children: [lead] }).props as { children: ReactElement<LeadProps> }).children;
  return cloneElement(element, { ref: first, ...(inner ? { dangerouslySetInnerHTML: { __html: inner } } : {}) });
});
