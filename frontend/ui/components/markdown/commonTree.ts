// A quicker parse for the Markdown most replies are made of: headings, paragraphs, bullet lists,
// fenced code, emphasis and inline code. It gives the HTML tree that remark and remark-rehype
// give for such a text, about ten times sooner. Any text with something else in it (links, HTML,
// tables, quotes, nesting, escapes, ...) is left to the full pipeline: `commonTree` answers
// undefined, as it does for any token it does not know.
import type { Element, ElementContent, Root, RootContent } from 'hast';
import MarkdownIt from 'markdown-it';

type Token = ReturnType<MarkdownIt['parse']>[number];

// Characters and lines that may start anything outside the subset, or read otherwise in GFM
// (autolinks, strikethrough, tables, footnotes, task items).
const OUTSIDE = /[<>[\]|~\\&_!\t\r\0@]|www\.|:\/\/|``|\*\*\*/i;
const FENCE = /^```([A-Za-z0-9+#-]*)$/;
const BULLET = /^- \S/;
const HEADING = /^#{1,6} [^#]*[^#\s]$/;
// Emphasis whose edges are letters (where parsers read the flanking rules alike), with no code or
// other emphasis inside; a line with any other asterisk is left to the full pipeline.
const EDGE = String.raw`[^*\x60\s\p{P}\p{S}]`;
const span = (mark: string) => new RegExp(String.raw`(?<!\*)${mark}${EDGE}(?:[^*\x60]*${EDGE})?${mark}(?!\*)`, 'gu');
const STRONG = span(String.raw`\*\*`);
const EMPHASIS = span(String.raw`\*`);
// A line of - = * + or digits first could be a rule, an underline, another list marker or a number.
const PLAIN_START = /^[^\s\-=*+#\d`]/u;

/** Whether every line of `text` is of a kind the quicker parse gives the same tree for. */
function inSubset(text: string): boolean {
  const lines = text.split('\n');
  let inFence = false;
  let afterBullet = false;
  for (const line of lines) {
    if (inFence) {
      if (line === '```') inFence = false;
      else if (line.startsWith('```') || line.startsWith('~~~')) return false;
      continue;
    }
    if (line === '') {
      afterBullet = false;
      continue;
    }
    if (FENCE.test(line)) {
      inFence = true;
      afterBullet = false;
      continue;
    }
    if (OUTSIDE.test(line) || /\s$/.test(line)) return false;
    // Inline code stays on one line.
    if ((line.match(/`/g)?.length ?? 0) % 2 !== 0) return false;
    if (line.includes('*') && line.replace(STRONG, '').replace(EMPHASIS, '').includes('*')) return false;
    if (BULLET.test(line)) {
      afterBullet = true;
      continue;
    }
    // A line that goes on a list item without a blank line between would be its continuation.
    if (afterBullet) return false;
    if (HEADING.test(line) || PLAIN_START.test(line)) continue;
    return false;
  }
  return !inFence;
}

let parser: MarkdownIt | undefined;
function parse(text: string): Token[] {
  parser ??= new MarkdownIt('commonmark', { html: false }).disable(['entity', 'escape', 'autolink', 'link', 'image', 'html_inline']);
  return parser.parse(text, {});
}

const nl = (): ElementContent => ({ type: 'text', value: '\n' });
const el = (tagName: string, children: ElementContent[], properties: Element['properties'] = {}): Element => ({
  type: 'element',
  tagName,
  properties,
  children,
});

/** Inline tokens as hast, adjacent texts joined; undefined for anything not in the subset. */
function inline(tokens: Token[]): ElementContent[] | undefined {
  const stack: ElementContent[][] = [[]];
  const text = (value: string) => {
    const out = stack[stack.length - 1];
    const last = out[out.length - 1];
    if (last?.type === 'text') last.value += value;
    else out.push({ type: 'text', value });
  };
  for (const t of tokens) {
    switch (t.type) {
      case 'text':
        if (t.content) text(t.content);
        break;
      case 'softbreak':
        text('\n');
        break;
      case 'code_inline':
        stack[stack.length - 1].push(el('code', [{ type: 'text', value: t.content }]));
        break;
      case 'strong_open':
      case 'em_open':
        stack.push([]);
        break;
      case 'strong_close':
      case 'em_close': {
        const children = stack.pop()!;
        if (stack.length === 0) return undefined;
        stack[stack.length - 1].push(el(t.type === 'strong_close' ? 'strong' : 'em', children));
        break;
      }
      default:
        return undefined;
    }
  }
  return stack.length === 1 ? stack[0] : undefined;
}

/** Children with a line break between each two (and around them, for `loose`), as remark-rehype joins them. */
function wrap(nodes: ElementContent[], loose: boolean): ElementContent[] {
  const out: ElementContent[] = loose ? [nl()] : [];
  nodes.forEach((node, i) => {
    if (i) out.push(nl());
    out.push(node);
  });
  if (loose && nodes.length > 0) out.push(nl());
  return out;
}

/** The tree remark and remark-rehype give for `text` (before highlighting), where the text is in the subset. */
export function commonTree(text: string): Root | undefined {
  if (!inSubset(text)) return undefined;
  const tokens = parse(text);
  const blocks: ElementContent[] = [];
  let items: Array<{ children: ElementContent[] }> | undefined;
  let tight = true;
  for (let i = 0; i < tokens.length; i++) {
    const t = tokens[i];
    switch (t.type) {
      case 'heading_open':
      case 'paragraph_open': {
        const body = tokens[i + 1];
        const children = body?.type === 'inline' ? inline(body.children ?? []) : undefined;
        if (!children || tokens[i + 2]?.type !== t.type.replace('_open', '_close')) return undefined;
        i += 2;
        // markdown-it hides the paragraphs of a tight list's items.
        if (items && t.type === 'paragraph_open') tight = t.hidden;
        const block = t.type === 'heading_open' ? el(t.tag, children) : el('p', children);
        if (items) items[items.length - 1].children.push(block);
        else blocks.push(block);
        break;
      }
      case 'bullet_list_open':
        if (items) return undefined;
        items = [];
        tight = true;
        break;
      case 'list_item_open':
        if (!items) return undefined;
        items.push({ children: [] });
        break;
      case 'list_item_close':
        break;
      case 'bullet_list_close': {
        if (!items) return undefined;
        const lis = items.map(({ children }) => {
          if (tight && children.length === 1 && children[0].type === 'element' && children[0].tagName === 'p') {
            return el('li', children[0].children);
          }
          return el('li', wrap(children, true));
        });
        blocks.push(el('ul', wrap(lis, true)));
        items = undefined;
        break;
      }
      case 'fence': {
        if (items) return undefined;
        const lang = t.info.trim();
        const code = el('code', [{ type: 'text', value: t.content }], lang ? { className: [`language-${lang}`] } : {});
        blocks.push(el('pre', [code]));
        break;
      }
      default:
        return undefined;
    }
  }
  return { type: 'root', children: wrap(blocks, false) as RootContent[] };
}
