import { memo, type CSSProperties } from 'react';
import { codeStyleManager } from '../../theme/CodeStyleManager';
import { styleFactory } from '../../styles/StyleFactory';
import { cssDeclarations } from '../../styles/cssText';
import { BlockMarkdown, type BlockFormatter } from './BlockMarkdown';
import { MAX_ELEMENTS, plainBlock } from './markdownWeight';
import { classOf, markdownTree, treeElements } from './markdownPipeline';
import { treeFromWorker, workersAvailable } from './markdownWorkerClient';

export interface MarkdownRendererProps {
  content: string;
  style?: CSSProperties;
  /** The text is still arriving: format it over a few frames rather than at once. */
  live?: boolean;
}

// Each kind of element takes its record through one class of a style sheet made once, not as
// inline styles: a long reply has thousands of elements, and setting every property of every one
// of them costs the page more than the rest of mounting them.
const RULES: Array<[string, () => CSSProperties]> = [
  ['h1', () => styleFactory.createMarkdownStyles().h1],
  ['h2', () => styleFactory.createMarkdownStyles().h2],
  ['h3', () => styleFactory.createMarkdownStyles().h3],
  ['p', () => styleFactory.createMarkdownStyles().paragraph],
  ['ul', () => styleFactory.createMarkdownStyles().unorderedList],
  ['ol', () => styleFactory.createMarkdownStyles().orderedList],
  ['li', () => styleFactory.createMarkdownStyles().listItem],
  ['blockquote', () => styleFactory.createMarkdownStyles().blockquote],
  ['table', () => styleFactory.createMarkdownStyles().table],
  ['thead', () => styleFactory.createMarkdownStyles().tableHeader],
  ['tbody', () => styleFactory.createMarkdownStyles().tableBody],
  ['tr', () => styleFactory.createMarkdownStyles().tableRow],
  ['th', () => styleFactory.createMarkdownStyles().tableHeaderCell],
  ['td', () => styleFactory.createMarkdownStyles().tableCell],
  ['a', () => styleFactory.createMarkdownStyles().link],
  ['strong', () => styleFactory.createMarkdownStyles().strong],
  ['em', () => styleFactory.createMarkdownStyles().em],
  ['del', () => styleFactory.createMarkdownStyles().del],
  ['hr', () => styleFactory.createMarkdownStyles().horizontalRule],
  ['code', () => codeStyleManager.getReactStyles().inlineCode],
  ['code-box', () => codeStyleManager.getReactStyles().codeBlock],
  ['code-header', () => codeStyleManager.getReactStyles().codeBlockHeader],
  ['pre', () => codeStyleManager.getReactStyles().codeBlockContent],
];
const STYLE_SHEET_ID = 'markdown-element-styles';

/** The rules of the element classes. */
export function markdownStyleSheet(): string {
  return RULES.map(([kind, record]) => `.${classOf(kind)} { ${cssDeclarations(record())} }`).join('\n');
}

function ensureStyleSheet(): void {
  if (typeof document === 'undefined' || document.getElementById(STYLE_SHEET_ID)) return;
  const el = document.createElement('style');
  el.id = STYLE_SHEET_ID;
  el.textContent = markdownStyleSheet();
  document.head.appendChild(el);
}

/** The elements of a tree made on the page or by a worker off the page's thread. */
export const elementsOfTree = treeElements;

// One block's elements, made without mounting a component, so they can be kept and shown again
// by a later render or another tree; the same pipeline as the workers'.
export const renderBlock = (text: string) => elementsOfTree(markdownTree(text));

const formatAhead: BlockFormatter = (text) =>
  treeFromWorker(text, MAX_ELEMENTS)?.then((tree) => (tree === null ? plainBlock(text, true) : tree && elementsOfTree(tree)));

function MarkdownRendererImpl({ content, style, live = false }: MarkdownRendererProps) {
  ensureStyleSheet();
  const container = styleFactory.createMarkdownStyles().container;
  return (
    <div style={{ ...container, ...style }} className="markdown-body">
      <BlockMarkdown
        content={content}
        renderBlock={renderBlock}
        formatAhead={workersAvailable() ? formatAhead : undefined}
        progressive={live}
      />
    </div>
  );
}

export const MarkdownRenderer = memo(MarkdownRendererImpl);
MarkdownRenderer.displayName = 'MarkdownRenderer';
