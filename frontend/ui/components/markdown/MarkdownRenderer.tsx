import { memo, type CSSProperties } from 'react';
import { codeStyleManager } from '../../theme/CodeStyleManager';
import { styleFactory } from '../../styles/StyleFactory';
import { cssDeclarations } from '../../styles/cssText';
import { BlockMarkdown, type BlockFormatter } from './BlockMarkdown';
import { MAX_ELEMENTS, plainBlock } from './markdownWeight';
import { classOf, markdownTree, treeElements, type StyledKind } from './markdownPipeline';
import { treeFromWorker, warmUpWorkers, workersAvailable } from './markdownWorkerClient';
import { warmUpFonts } from './fontWarmUp';
import { DEFERRED_RULE, useDeferredLayout } from './deferredLayout';

export interface MarkdownRendererProps {
  content: string;
  style?: CSSProperties;
  /** The text is still arriving: format it over a few frames rather than at once. */
  live?: boolean;
}

const STYLE_SHEET_ID = 'markdown-element-styles';

/** The rules of the element classes. Each kind of element takes its record through one class of a
 *  style sheet made once, not as inline styles: a long reply has thousands of elements, and setting
 *  every property of every one of them costs the page more than the rest of mounting them. */
export function markdownStyleSheet(): string {
  const md = styleFactory.createMarkdownStyles();
  const code = codeStyleManager.getReactStyles();
  const records: Record<StyledKind, CSSProperties> = {
    h1: md.h1,
    h2: md.h2,
    h3: md.h3,
    p: md.paragraph,
    ul: md.unorderedList,
    ol: md.orderedList,
    li: md.listItem,
    blockquote: md.blockquote,
    table: md.table,
    thead: md.tableHeader,
    tbody: md.tableBody,
    tr: md.tableRow,
    th: md.tableHeaderCell,
    td: md.tableCell,
    a: md.link,
    strong: md.strong,
    em: md.em,
    del: md.del,
    hr: md.horizontalRule,
    code: code.inlineCode,
    'code-box': code.codeBlock,
    'code-header': code.codeBlockHeader,
    pre: code.codeBlockContent,
  };
  return (Object.entries(records) as Array<[StyledKind, CSSProperties]>)
    .map(([kind, record]) => `.${classOf(kind)} { ${cssDeclarations(record)} }`)
    .concat(DEFERRED_RULE)
    .join('\n');
}

function ensureStyleSheet(): void {
  if (typeof document === 'undefined' || document.getElementById(STYLE_SHEET_ID)) return;
  const el = document.createElement('style');
  el.id = STYLE_SHEET_ID;
  el.textContent = markdownStyleSheet();
  document.head.appendChild(el);
}

/** Starts what the first reply's formatting needs, its workers and its fonts, while the user writes. */
export function warmUpFormatting(): void {
  warmUpWorkers();
  ensureStyleSheet();
  warmUpFonts(cssDeclarations(styleFactory.createMarkdownStyles().container));
}

// One block's elements, made without mounting a component, so they can be kept and shown again
// by a later render or another tree; the same pipeline as the workers'.
export const renderBlock = (text: string) => treeElements(markdownTree(text));

const formatAhead: BlockFormatter = (text) =>
  treeFromWorker(text, MAX_ELEMENTS)?.then((tree) => (tree === null ? plainBlock(text, true) : tree && treeElements(tree)));

function MarkdownRendererImpl({ content, style, live = false }: MarkdownRendererProps) {
  ensureStyleSheet();
  const container = styleFactory.createMarkdownStyles().container;
  const { body, className, onComplete } = useDeferredLayout(live);
  return (
    <div ref={body} style={{ ...container, ...style }} className={className ? `markdown-body ${className}` : 'markdown-body'}>
      <BlockMarkdown
        content={content}
        renderBlock={renderBlock}
        formatAhead={workersAvailable() ? formatAhead : undefined}
        progressive={live}
        onComplete={onComplete}
      />
    </div>
  );
}

export const MarkdownRenderer = memo(MarkdownRendererImpl);
MarkdownRenderer.displayName = 'MarkdownRenderer';
