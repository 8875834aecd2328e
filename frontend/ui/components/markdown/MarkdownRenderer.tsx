import { memo, type CSSProperties, type JSX, type ReactElement, type ReactNode, isValidElement } from 'react';
import type { Components } from 'react-markdown';
import { codeStyleManager } from '../../theme/CodeStyleManager';
import { styleFactory } from '../../styles/StyleFactory';
import { cssDeclarations } from '../../styles/cssText';
import { BlockMarkdown, type BlockFormatter } from './BlockMarkdown';
import { MAX_ELEMENTS, plainBlock } from './markdownWeight';
import { markdownTree, treeElements } from './markdownPipeline';
import { treeFromWorker, workersAvailable } from './markdownWorkerClient';

export interface MarkdownRendererProps {
  content: string;
  style?: CSSProperties;
  /** The text is still arriving: format it over a few frames rather than at once. */
  live?: boolean;
}

/** The language a code element names through its "language-<name>" class, if any. */
export function languageOf(className: unknown): string | undefined {
  if (typeof className !== 'string') return undefined;
  for (const c of className.split(/\s+/)) {
    if (c.startsWith('language-')) return c.slice('language-'.length);
  }
  return undefined;
}

function codeChild(children: ReactNode): ReactElement<{ className?: string }> | undefined {
  const list = Array.isArray(children) ? children : [children];
  return list.find((c): c is ReactElement<{ className?: string }> => isValidElement(c));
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
const classOf = (kind: string) => `md-${kind}`;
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

const withClass = (own: unknown, kind: string) => (typeof own === 'string' && own ? `${own} ${classOf(kind)}` : classOf(kind));

// Fixed element components (a new set per render would remount the whole document).
function buildComponents(): Components {
  const as =
    <K extends keyof JSX.IntrinsicElements>(Tag: K, kind: string = Tag) =>
    (props: { node?: unknown; className?: string }) => {
      const { node, ...rest } = props;
      void node;
      const Element = Tag as unknown as 'div';
      return <Element {...rest} className={withClass(rest.className, kind)} />;
    };
  return {
    h1: as('h1'),
    h2: as('h2'),
    h3: as('h3'),
    p: as('p'),
    ul: as('ul'),
    ol: as('ol'),
    li: as('li'),
    blockquote: as('blockquote'),
    table: as('table'),
    thead: as('thead'),
    tbody: as('tbody'),
    tr: as('tr'),
    // A column's alignment (the parser gives it as a text-align style) stays inline, over the class.
    th: as('th'),
    td: as('td'),
    a: (p) => {
      const { node, ...rest } = p;
      void node;
      return <a {...rest} className={withClass(rest.className, 'a')} target="_blank" rel="noopener noreferrer" />;
    },
    strong: as('strong'),
    em: as('em'),
    del: as('del'),
    hr: as('hr'),
    code: as('code'),
    pre: (p) => {
      const { node, children, ...rest } = p;
      void node;
      const label = languageOf(codeChild(children)?.props.className) ?? 'text';
      return (
        <div className={classOf('code-box')} data-code-box="">
          <div className={classOf('code-header')}>{label}</div>
          <pre {...rest} className={withClass(rest.className, 'pre')}>
            {children}
          </pre>
        </div>
      );
    },
  };
}

const components = buildComponents();

/** The elements of a tree made on the page or by a worker off the page's thread. */
export const elementsOfTree = (tree: Parameters<typeof treeElements>[0]) => treeElements(tree, components);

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
