import { memo, type CSSProperties, type ReactElement, type ReactNode, isValidElement } from 'react';
import type { Components } from 'react-markdown';
import { codeStyleManager } from '../../theme/CodeStyleManager';
import { styleFactory } from '../../styles/StyleFactory';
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

// Fixed element components (a new set per render would remount the whole document). The style
// records are built once per task and shared by all elements rendered in it: a long reply has
// thousands of elements, and nothing changes the styles in the middle of a render.
function perTask<T>(build: () => T): () => T {
  let value: T | undefined;
  return () => {
    if (value === undefined) {
      value = build();
      queueMicrotask(() => (value = undefined));
    }
    return value;
  };
}
const md = perTask(() => styleFactory.createMarkdownStyles());
const codeStyles = perTask(() => codeStyleManager.getReactStyles());

/** A column's alignment (the parser gives it as a text-align style) wins over the cell record's. */
const aligned = (record: CSSProperties, own: CSSProperties | undefined) => (own ? { ...record, ...own } : record);

function buildComponents(): Components {
  const strip = <P extends { node?: unknown }>(props: P) => {
    const { node, ...rest } = props;
    void node;
    return rest;
  };
  return {
    h1: (p) => <h1 {...strip(p)} style={md().h1} />,
    h2: (p) => <h2 {...strip(p)} style={md().h2} />,
    h3: (p) => <h3 {...strip(p)} style={md().h3} />,
    p: (p) => <p {...strip(p)} style={md().paragraph} />,
    ul: (p) => <ul {...strip(p)} style={md().unorderedList} />,
    ol: (p) => <ol {...strip(p)} style={md().orderedList} />,
    li: (p) => <li {...strip(p)} style={md().listItem} />,
    blockquote: (p) => <blockquote {...strip(p)} style={md().blockquote} />,
    table: (p) => <table {...strip(p)} style={md().table} />,
    thead: (p) => <thead {...strip(p)} style={md().tableHeader} />,
    tbody: (p) => <tbody {...strip(p)} style={md().tableBody} />,
    tr: (p) => <tr {...strip(p)} style={md().tableRow} />,
    th: (p) => <th {...strip(p)} style={aligned(md().tableHeaderCell, p.style)} />,
    td: (p) => <td {...strip(p)} style={aligned(md().tableCell, p.style)} />,
    a: (p) => <a {...strip(p)} style={md().link} target="_blank" rel="noopener noreferrer" />,
    strong: (p) => <strong {...strip(p)} style={md().strong} />,
    em: (p) => <em {...strip(p)} style={md().em} />,
    del: (p) => <del {...strip(p)} style={md().del} />,
    hr: (p) => <hr {...strip(p)} style={md().horizontalRule} />,
    code: (p) => <code {...strip(p)} style={codeStyles().inlineCode} />,
    pre: (p) => {
      const { children, ...rest } = strip(p);
      const label = languageOf(codeChild(children)?.props.className) ?? 'text';
      const code = codeStyles();
      return (
        <div style={code.codeBlock} data-code-box="">
          <div style={code.codeBlockHeader}>{label}</div>
          <pre {...rest} style={code.codeBlockContent}>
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
