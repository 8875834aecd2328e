// The Markdown component's own pipeline split in two, so the costly half can run in a worker:
// `markdownTree` parses a text into the finished HTML tree (plain data that crosses postMessage),
// each element already dressed with its class, and `treeElements` turns such a tree into plain
// elements, with no component to run for any of them. The page and the workers both format through
// it; texts of the common kinds take the quicker parse (commonTree).
import type { Element, Nodes, Parents, Root } from 'hast';
import { toJsxRuntime } from 'hast-util-to-jsx-runtime';
import { urlAttributes } from 'html-url-attributes';
import { Fragment, jsx, jsxs } from 'react/jsx-runtime';
import type { ReactElement } from 'react';
import { defaultUrlTransform } from 'react-markdown';
import rehypeHighlight from 'rehype-highlight';
import remarkGfm from 'remark-gfm';
import remarkParse from 'remark-parse';
import remarkRehype from 'remark-rehype';
import { unified } from 'unified';
import { EXIT, visit } from 'unist-util-visit';
import { VFile } from 'vfile';
import { commonTree } from './commonTree';
import { treeHtml } from './treeHtml';

// The highlighter's attacher registers all its grammars each time it runs; one serves every text.
// Only a named language is highlighted: no guessing for unlabelled blocks.
let highlightTransformer: ReturnType<typeof rehypeHighlight> | undefined;
export function sharedHighlight() {
  highlightTransformer ??= rehypeHighlight({ detect: false });
  return highlightTransformer;
}

/** Whether a tree holds a code block, the only thing the highlighter changes. */
function hasCodeBlock(tree: Root): boolean {
  let found = false;
  visit(tree, { type: 'element', tagName: 'pre' }, () => {
    found = true;
    return EXIT;
  });
  return found;
}

// Registering the grammars costs a first text tens of milliseconds: a page whose texts hold no
// code block (a user's message, a short reply) never pays it.
function highlight(tree: Root, file: VFile): void {
  if (hasCodeBlock(tree)) sharedHighlight()(tree, file);
}

let processor: ReturnType<typeof createProcessor> | undefined;
function createProcessor() {
  return unified()
    .use(remarkParse)
    .use(remarkGfm)
    .use(remarkRehype, { allowDangerousHtml: true })
    .use(() => highlight);
}

// Elements that take their class from their tag; a code block's box, header and pre are dressed apart.
const STYLED_TAGS = [
  'h1',
  'h2',
  'h3',
  'p',
  'ul',
  'ol',
  'li',
  'blockquote',
  'table',
  'thead',
  'tbody',
  'tr',
  'th',
  'td',
  'a',
  'strong',
  'em',
  'del',
  'hr',
  'code',
] as const;
const STYLED = new Set<string>(STYLED_TAGS);
/** Every kind of element that carries a style record through its class. */
export type StyledKind = (typeof STYLED_TAGS)[number] | 'code-box' | 'code-header' | 'pre';

/** The class that carries the style record of an element kind (`markdownStyleSheet` holds the rules). */
export const classOf = (kind: StyledKind) => `md-${kind}`;

/** The language a code element names through its "language-<name>" class, if any. */
function languageOf(className: unknown): string | undefined {
  const list = Array.isArray(className) ? className : typeof className === 'string' ? className.split(/\s+/) : [];
  for (const c of list) {
    if (typeof c === 'string' && c.startsWith('language-')) return c.slice('language-'.length);
  }
  return undefined;
}

function addClass(node: Element, kind: StyledKind): void {
  const own = node.properties.className;
  node.properties.className = [...(Array.isArray(own) ? own : typeof own === 'string' ? [own] : []), classOf(kind)];
}

/** A code block in its box, under a header naming its language. */
function codeBox(pre: Element): Element {
  const code = pre.children.find((c): c is Element => c.type === 'element' && c.tagName === 'code');
  const label = languageOf(code?.properties.className) ?? 'text';
  addClass(pre, 'pre');
  const header: Element = {
    type: 'element',
    tagName: 'div',
    properties: { className: [classOf('code-header')] },
    children: [{ type: 'text', value: label }],
  };
  return { type: 'element', tagName: 'div', properties: { className: [classOf('code-box')], dataCodeBox: '' }, children: [header, pre] };
}

// Each element is given its class, links open outside the page, and code blocks get their box here,
// in the tree, so that the page builds plain elements and no component runs for any of them.
function dress(node: Element, parent: Parents, index: number): void {
  if (STYLED.has(node.tagName)) addClass(node, node.tagName as StyledKind);
  if (node.tagName === 'a') {
    node.properties.target = '_blank';
    node.properties.rel = ['noopener', 'noreferrer'];
  } else if (node.tagName === 'pre') {
    parent.children[index] = codeBox(node);
  }
}

/** The finished tree of one text: raw HTML kept as text, unsafe URLs emptied, no positions, dressed. */
export function markdownTree(text: string): Root {
  processor ??= createProcessor();
  const file = new VFile();
  file.value = text;
  const common = commonTree(text);
  if (!common) return finishTree(processor.runSync(processor.parse(file), file) as Root);
  highlight(common, file);
  return finishTree(common);
}

/** What both parses leave to be done to their tree, in one pass. */
export function finishTree(tree: Root): Root {
  visit(tree, (node: Nodes, index, parent) => {
    delete node.position;
    if (node.type === 'raw' && parent && typeof index === 'number') {
      parent.children[index] = { type: 'text', value: node.value };
      return index;
    }
    if (node.type === 'element') {
      for (const key in urlAttributes) {
        if (Object.hasOwn(urlAttributes, key) && Object.hasOwn(node.properties, key)) {
          const test = urlAttributes[key];
          if (test === null || test.includes(node.tagName)) {
            node.properties[key] = defaultUrlTransform(String(node.properties[key] || ''));
          }
        }
      }
      if (parent && typeof index === 'number') dress(node, parent, index);
    }
    return undefined;
  });
  return tree;
}

/** The number of elements in a tree, counted up to one past `limit`. */
export function elementCount(tree: Root, limit = Infinity): number {
  let count = 0;
  const stack: Nodes[] = [tree];
  while (stack.length > 0 && count <= limit) {
    const node = stack.pop()!;
    if (node.type === 'element') count++;
    if ('children' in node) for (const child of node.children) stack.push(child);
  }
  return count;
}

export function treeElements(tree: Root): ReactElement {
  return toJsxRuntime(tree, { Fragment, ignoreInvalidStyle: true, jsx, jsxs, passKeys: true }) as ReactElement;
}

/** A finished tree as a worker hands it over: its first part without its children, the HTML of that
 *  part's children, and the HTML of all that follows it. */
export interface HtmlGroup {
  lead: Element;
  inner: string;
  rest: string;
}

const TABLE_PARTS = new Set(['table', 'thead', 'tbody', 'tfoot', 'tr']);

/** `tree` as `treeElements` would make it, for the HTML that stands in for that: white space between
 *  a table's parts dropped, a cell's alignment as its style, no empty image source (which would
 *  load the page again), and data attributes' true and false as text. */
function likeTreeElements(tree: Root): void {
  visit(tree, 'element', (el: Element) => {
    if (TABLE_PARTS.has(el.tagName)) el.children = el.children.filter((c) => !(c.type === 'text' && c.value.trim() === ''));
    const { align, src } = el.properties;
    if ((el.tagName === 'td' || el.tagName === 'th') && typeof align === 'string') {
      delete el.properties.align;
      el.properties.style = `text-align:${align}` + (el.properties.style ? `;${String(el.properties.style)}` : '');
    }
    if (src === '') delete el.properties.src;
    // React writes a data attribute's true or false out as text.
    for (const key in el.properties) {
      const value = el.properties[key];
      if (key.startsWith('data') && typeof value === 'boolean') el.properties[key] = String(value);
    }
  });
}

/** A worker's answer: a text's finished tree, or the same as HTML. */
export type Formatted = { tree: Root } | { group: HtmlGroup };

/** `tree` as a worker hands it over. What it holds goes as HTML, which costs less to send and which
 *  the page's engine parses faster than any script builds it; its first part goes as a tree, for the
 *  page to place the rest after. A tree that does not open with an element goes as it is. */
export function formatted(tree: Root): Formatted {
  const [first, ...after] = tree.children;
  if (first?.type !== 'element') return { tree };
  likeTreeElements(tree);
  return { group: { lead: { ...first, children: [] }, inner: treeHtml(first.children), rest: treeHtml(after) } };
}
