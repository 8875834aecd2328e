// The Markdown component's own pipeline split in two, so the costly half can run in a worker:
// `markdownTree` parses a text into the finished HTML tree (plain data that crosses postMessage),
// `treeElements` turns such a tree into the same elements the component would give. The page and
// the workers both format through it; texts of the common kinds take the quicker parse (commonTree).
import type { Nodes, Root } from 'hast';
import { toJsxRuntime, type Components } from 'hast-util-to-jsx-runtime';
import { urlAttributes } from 'html-url-attributes';
import { Fragment, jsx, jsxs } from 'react/jsx-runtime';
import type { ReactElement } from 'react';
import { defaultUrlTransform } from 'react-markdown';
import rehypeHighlight from 'rehype-highlight';
import remarkGfm from 'remark-gfm';
import remarkParse from 'remark-parse';
import remarkRehype from 'remark-rehype';
import { unified } from 'unified';
import { visit } from 'unist-util-visit';
import { VFile } from 'vfile';
import { commonTree } from './commonTree';

// The highlighter's attacher registers all its grammars each time it runs; one serves every text.
// Only a named language is highlighted: no guessing for unlabelled blocks.
let highlightTransformer: ReturnType<typeof rehypeHighlight> | undefined;
export function sharedHighlight() {
  highlightTransformer ??= rehypeHighlight({ detect: false });
  return highlightTransformer;
}

let processor: ReturnType<typeof createProcessor> | undefined;
function createProcessor() {
  return unified().use(remarkParse).use(remarkGfm).use(remarkRehype, { allowDangerousHtml: true }).use(sharedHighlight);
}

/** The finished tree of one text: raw HTML kept as text, unsafe URLs emptied, no positions. */
export function markdownTree(text: string): Root {
  processor ??= createProcessor();
  const file = new VFile();
  file.value = text;
  const common = commonTree(text);
  const tree = common ? (sharedHighlight()(common, file), common) : (processor.runSync(processor.parse(file), file) as Root);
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

export function treeElements(tree: Root, components: Components): ReactElement {
  return toJsxRuntime(tree, {
    Fragment,
    components,
    ignoreInvalidStyle: true,
    jsx,
    jsxs,
    passKeys: true,
    passNode: true,
  }) as ReactElement;
}
