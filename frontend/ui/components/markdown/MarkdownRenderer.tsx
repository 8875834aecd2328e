import { memo, type CSSProperties } from 'react';
import { codeStyleManager } from '../../theme/CodeStyleManager';
import { styleFactory } from '../../styles/StyleFactory';
import { cssDeclarations } from '../../styles/cssText';
import { BlockMarkdown, createFormatAhead, type BlockFormatter, type FormatAhead } from './BlockMarkdown';
import { MAX_ELEMENTS, plainBlock } from './markdownWeight';
import { classOf, markdownTree, treeElements, type Formatted, type StyledKind } from './markdownPipeline';
import { treeFromWorker, workersAvailable } from './markdownWorkerClient';
import { HtmlParts } from './HtmlParts';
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

// One small piece of each kind of formatted text, Chinese and Latin, in a Markdown container.
const c = (kind: StyledKind) => classOf(kind);
const FONT_PIECES = [
  `<h1 class="${c('h1')}">标题 Title</h1>`,
  `<h2 class="${c('h2')}">标题 Title</h2>`,
  `<h3 class="${c('h3')}">标题 Title</h3>`,
  `<p class="${c('p')}">正文 Text <a class="${c('a')}">链接 link</a> <del class="${c('del')}">删除 del</del></p>`,
  `<p class="${c('p')}"><strong class="${c('strong')}">粗体 bold</strong> <em class="${c('em')}">斜体 italic</em></p>`,
  `<p class="${c('p')}"><code class="${c('code')}">代码 code</code></p>`,
  `<blockquote class="${c('blockquote')}"><p class="${c('p')}">引用 quote</p></blockquote>`,
  `<table class="${c('table')}"><thead class="${c('thead')}"><tr class="${c('tr')}"><th class="${c('th')}">表头 th</th></tr></thead>` +
    `<tbody class="${c('tbody')}"><tr class="${c('tr')}"><td class="${c('td')}">单元 td</td></tr></tbody></table>`,
  `<div class="${c('code-box')}"><div class="${c('code-header')}">js</div><pre class="${c('pre')}"><code class="hljs">` +
    '<span class="hljs-comment">// 注释 comment</span> <span class="hljs-keyword">const</span> a = ' +
    '<span class="hljs-string">"字符串"</span> + <span class="hljs-number">1</span>;</code></pre></div>',
];

/** The font pieces, each in a Markdown container, for `warmUpFonts`; puts the style sheet of their classes in the page. */
export function markdownFontPieces(): string[] {
  ensureStyleSheet();
  const container = cssDeclarations(styleFactory.createMarkdownStyles().container).replace(/"/g, '&quot;');
  return FONT_PIECES.map((piece) => `<div class="markdown-body" style="${container}">${piece}</div>`);
}

// One block's elements, made without mounting a component, so they can be kept and shown again
// by a later render or another tree; the same pipeline as the workers'.
export const renderBlock = (text: string) => treeElements(markdownTree(text));

const formatAhead: BlockFormatter = (text) =>
  treeFromWorker(text, MAX_ELEMENTS)?.then((answer) => (answer === null ? plainBlock(text, true) : answer && formattedElements(answer)));

/** What a worker formatted, as the page shows it. */
export const formattedElements = (answer: Formatted) => ('group' in answer ? <HtmlParts {...answer.group} /> : treeElements(answer.tree));

/** A feed for one streaming text: give it each new text, and its finished groups go to the workers at once. */
export function liveFormatAhead(): FormatAhead | undefined {
  return workersAvailable() ? createFormatAhead(renderBlock, formatAhead) : undefined;
}

function MarkdownRendererImpl({ content, style, live = false }: MarkdownRendererProps) {
  ensureStyleSheet();
  const container = styleFactory.createMarkdownStyles().container;
  const { body, end, className, near, onComplete } = useDeferredLayout(live);
  return (
    <div ref={body} style={{ ...container, ...style }} className={className ? `markdown-body ${className}` : 'markdown-body'}>
      <BlockMarkdown
        content={content}
        renderBlock={renderBlock}
        formatAhead={workersAvailable() ? formatAhead : undefined}
        progressive={live}
        onComplete={onComplete}
        holdUnseen={!near}
      />
      {live && <div ref={end} data-text-end="" />}
    </div>
  );
}

export const MarkdownRenderer = memo(MarkdownRendererImpl);
MarkdownRenderer.displayName = 'MarkdownRenderer';
