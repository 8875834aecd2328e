import { memo, type CSSProperties, type ReactElement, type ReactNode, isValidElement } from 'react';
import ReactMarkdown, { type Components } from 'react-markdown';
import rehypeHighlight from 'rehype-highlight';
import remarkGfm from 'remark-gfm';
import { codeStyleManager } from '../../theme/CodeStyleManager';
import { styleFactory } from '../../styles/StyleFactory';

export interface MarkdownRendererProps {
  content: string;
  style?: CSSProperties;
}

const remarkPlugins = [remarkGfm];
// Only a named language is highlighted: no guessing for unlabelled blocks.
const rehypePlugins = [[rehypeHighlight, { detect: false }]] as NonNullable<
  Parameters<typeof ReactMarkdown>[0]['rehypePlugins']
>;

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

function buildComponents(): Components {
  const m = styleFactory.createMarkdownStyles();
  const code = codeStyleManager.getReactStyles();
  const strip = <P extends { node?: unknown }>(props: P) => {
    const { node, ...rest } = props;
    void node;
    return rest;
  };
  return {
    h1: (p) => <h1 {...strip(p)} style={m.h1} />,
    h2: (p) => <h2 {...strip(p)} style={m.h2} />,
    h3: (p) => <h3 {...strip(p)} style={m.h3} />,
    p: (p) => <p {...strip(p)} style={m.paragraph} />,
    ul: (p) => <ul {...strip(p)} style={m.unorderedList} />,
    ol: (p) => <ol {...strip(p)} style={m.orderedList} />,
    li: (p) => <li {...strip(p)} style={m.listItem} />,
    blockquote: (p) => <blockquote {...strip(p)} style={m.blockquote} />,
    table: (p) => <table {...strip(p)} style={m.table} />,
    thead: (p) => <thead {...strip(p)} style={m.tableHeader} />,
    tbody: (p) => <tbody {...strip(p)} style={m.tableBody} />,
    tr: (p) => <tr {...strip(p)} style={m.tableRow} />,
    th: (p) => <th {...strip(p)} style={m.tableHeaderCell} />,
    td: (p) => <td {...strip(p)} style={m.tableCell} />,
    a: (p) => <a {...strip(p)} style={m.link} target="_blank" rel="noopener noreferrer" />,
    strong: (p) => <strong {...strip(p)} style={m.strong} />,
    em: (p) => <em {...strip(p)} style={m.em} />,
    del: (p) => <del {...strip(p)} style={m.del} />,
    hr: (p) => <hr {...strip(p)} style={m.horizontalRule} />,
    code: (p) => <code {...strip(p)} style={code.inlineCode} />,
    pre: (p) => {
      const { children, ...rest } = strip(p);
      const label = languageOf(codeChild(children)?.props.className) ?? 'text';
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

function MarkdownRendererImpl({ content, style }: MarkdownRendererProps) {
  const container = styleFactory.createMarkdownStyles().container;
  return (
    <div style={{ ...container, ...style }} className="markdown-body">
      <ReactMarkdown remarkPlugins={remarkPlugins} rehypePlugins={rehypePlugins} components={buildComponents()}>
        {content}
      </ReactMarkdown>
    </div>
  );
}

export const MarkdownRenderer = memo(MarkdownRendererImpl);
MarkdownRenderer.displayName = 'MarkdownRenderer';
