import '../../testing';
import { cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { BlockMarkdown } from './BlockMarkdown';
import { renderBlock } from './MarkdownRenderer';
import { workerElements } from './testing/formatted';

afterEach(cleanup);

// A worker's answer, as it reaches the page.
const formatAhead = (text: string) => Promise.resolve(workerElements(text));
const section = (tag: string, i: number) => `## ${tag}${i}\n\n${'正文 '.repeat(300)}\n\n- ${tag}${i} 项`;
const textOf = (tag: string, n: number) => Array.from({ length: n }, (_, i) => section(tag, i)).join('\n\n');
const headings = (c: HTMLElement) => [...c.querySelectorAll('h2')].map((h) => h.textContent);

it('places each group formatted as HTML in order among the others, and takes all its parts away with it', async () => {
  const text = textOf('a', 4);
  const props = { renderBlock, formatAhead };
  const { container, rerender } = render(<BlockMarkdown content={text} {...props} progressive />);
  rerender(<BlockMarkdown content={text} {...props} />);
  await waitFor(() => expect(headings(container)).toEqual(['a0', 'a1', 'a2', 'a3']));
  // Each heading, then its paragraph and list, in the text's order, with nothing between the groups.
  expect([...container.children].map((e) => e.tagName)).toEqual(Array(4).fill(['H2', 'P', 'UL']).flat());
  expect(container.innerHTML).toBe([...container.childNodes].map((n) => (n instanceof Element ? n.outerHTML : n.textContent)).join(''));
  // Another text in the same place: the earlier groups' parts go, none are left behind.
  const other = textOf('b', 2);
  rerender(<BlockMarkdown content={other} {...props} progressive />);
  rerender(<BlockMarkdown content={other} {...props} />);
  await waitFor(() => expect(headings(container)).toEqual(['b0', 'b1']));
  expect(container.children).toHaveLength(6);
});
