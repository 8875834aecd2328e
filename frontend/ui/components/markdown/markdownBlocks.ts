// Cuts Markdown into top-level blocks that render the same alone as together, so a growing
// reply re-renders only its last block and a finished one reuses what streaming rendered.

const FENCE = /^ {0,3}(`{3,}|~{3,})/;
const SAFE_START = /^(?:#{1,6}(?:\s|$)|`{3,}|~{3,}|[-*+][ \t]\S|1[.)][ \t]\S|[\p{L}*_!])/u;
// Link reference definitions and footnotes reach across blocks, also from inside a quote or a
// list item; HTML blocks of the kinds that run on through blank lines (pre, script, style,
// textarea, comments, processing instructions, declarations, CDATA) do too. Such texts stay whole.
// What may open a line before the construct: quote markers and list item markers.
const LEAD = String.raw`^(?:[ \t]*(?:>|[-*+](?=[ \t])|\d{1,9}[.)](?=[ \t])))*[ \t]*`;
const CROSS_BLOCK = [
  new RegExp(LEAD + String.raw`\[[^\]\n]+\]:`, 'm'),
  new RegExp(LEAD + String.raw`(?:<(?:pre|script|style|textarea)(?=[\s>]|$)|<!--|<\?|<![A-Za-z]|<!\[CDATA\[)`, 'im'),
  // A fence line right under the start of an HTML block may be part of it, not a fence.
  new RegExp(LEAD + String.raw`<[A-Za-z/][^\n]*\n(?:[^\n]*\S[^\n]*\n)*?` + LEAD + String.raw`(?:\`{3,}|~{3,})`, 'm'),
];

/** Whether `text` holds a construct that reaches across blocks. Each needs a "]:" or a "<", which
 *  most texts lack; the patterns, tried at every line, run only where one is. */
function crossesBlocks(text: string): boolean {
  const [definition, ...html] = CROSS_BLOCK;
  return (text.includes(']:') && definition.test(text)) || (text.includes('<') && html.some((re) => re.test(text)));
}

/**
 * Blocks joined back with "\n" give the text again. A cut is made only at a blank line outside
 * a code fence whose next line starts a new top-level block (not indented, not a lazy
 * continuation of a list or quote).
 */
export function splitMarkdownBlocks(text: string): string[] {
  if (!text) return [];
  return crossesBlocks(text) ? [text] : cutBlocks(text);
}

/** `splitMarkdownBlocks` of a text known to hold nothing that reaches across blocks. */
function cutBlocks(text: string): string[] {
  if (!text) return [];
  const lines = text.split('\n');
  const blocks: string[] = [];
  let start = 0;
  let fence: string | null = null;
  let inList = false;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const m = FENCE.exec(line);
    if (fence) {
      if (m && m[1][0] === fence[0] && m[1].length >= fence.length && line.trim() === m[1]) fence = null;
      continue;
    }
    if (m) {
      fence = m[1];
      continue;
    }
    if (/^ {0,3}([-*+]|\d{1,9}[.)])(\s|$)/.test(line)) inList = true;
    if (line.trim() !== '' || i === 0 || i + 1 >= lines.length) continue;
    const next = lines[i + 1];
    if (next.trim() === '' || /^\s/.test(next)) continue;
    // Only before a line that can start nothing but a fresh block: a heading, a fence, a bullet, a list
    // counting from 1, or plain text. Raw HTML, tables, quotes, other numbers and the like can read
    // differently with what stands before them, so they stay with it.
    if (!SAFE_START.test(next)) continue;
    // A list goes on through blank lines while its items continue.
    if (inList && /^([-*+]|\d{1,9}[.)])(\s|$)/.test(next)) continue;
    blocks.push(lines.slice(start, i + 1).join('\n'));
    start = i + 1;
    inList = false;
  }
  blocks.push(lines.slice(start).join('\n'));
  return blocks;
}

/**
 * Joins consecutive blocks into groups of at least `minChars` (the last may be shorter), from
 * the start, so a growing text keeps its earlier groups unchanged. Each render of a group has
 * a fixed cost, so many tiny blocks would cost more than they save.
 */
export function groupBlocks(blocks: string[], minChars: number): string[] {
  const groups: string[] = [];
  let current: string[] = [];
  let size = 0;
  for (const block of blocks) {
    current.push(block);
    size += block.length + 1;
    if (size >= minChars) {
      groups.push(current.join('\n'));
      current = [];
      size = 0;
    }
  }
  if (current.length) groups.push(current.join('\n'));
  return groups;
}

/**
 * `groupBlocks(splitMarkdownBlocks(text), minChars)` for a text that mostly grows at its end:
 * the groups before the last one are kept from the previous text when it is a prefix of the new
 * one, and only the rest is split again. A group boundary before the previous text's last line
 * stays a boundary however that line goes on, so only such groups are kept.
 */
export function createGroupSplitter(minChars: number): (text: string) => string[] {
  let prevText = '';
  let kept: string[] = [];
  let keptChars = 0; // length of the kept groups' text, the "\n" after each included
  let last: string[] = [];
  const full = (text: string) => groupBlocks(splitMarkdownBlocks(text), minChars);
  return (text: string) => {
    if (text === prevText) return last;
    let groups: string[];
    if (keptChars > 0 && text.startsWith(prevText)) {
      const tail = text.slice(keptChars);
      groups = crossesBlocks(tail) ? full(text) : kept.concat(groupBlocks(cutBlocks(tail), minChars));
    } else {
      groups = full(text);
    }
    // Keep every group that ends before the start of the text's last line.
    const lastLine = text.lastIndexOf('\n') + 1;
    kept = [];
    keptChars = 0;
    for (let i = 0; i < groups.length - 1; i++) {
      const end = keptChars + groups[i].length + 1;
      if (end >= lastLine) break;
      kept.push(groups[i]);
      keptChars = end;
    }
    prevText = text;
    last = groups;
    return groups;
  };
}
