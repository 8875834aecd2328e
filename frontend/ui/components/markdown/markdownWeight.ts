// Decides which groups of a reply are too costly to format where they would hold up the page.
// The parser's time grows with about the cube of the nesting depth of lists and quotes and with
// the number of table cells, and every element costs the page to build, mount and lay out; a
// group past these bounds is shown as plain text instead. Long groups of ordinary Markdown are
// formatted, but only off the page's thread.
import { createElement, type CSSProperties, type ReactNode } from 'react';

/** Lists and quotes nested deeper than this (at any line) make a group plain text. */
export const MAX_NESTING = 16;
/** Table cells (the "|" outside code fences) of one group beyond which it is plain text. */
export const MAX_TABLE_CELLS = 10_000;
/** Longer groups are never parsed on the page's thread: a worker formats them once finished. */
export const MAX_PAGE_CHARS = 60_000;
/** A formatted group with more elements than this is shown as plain text. */
export const MAX_ELEMENTS = 20_000;
/** Characters of one text that are formatted: the groups after them are shown as plain text, for the
 *  elements of a text many times longer than any model's answer would fill the page's memory. */
export const MAX_FORMATTED_CHARS = 300_000;

/** light: format anywhere; large: format only off the page's thread; heavy: never format. */
export type Weight = 'light' | 'large' | 'heavy';

const FENCE = /^(`{3,}|~{3,})/;
const LIST_MARKER = /^(?:[-*+]|\d{1,9}[.)])(?:[ \t]+|$)/;

function weigh(text: string): Weight {
  let fence: string | null = null;
  let cells = 0;
  // Content columns of the list items open at the current line.
  const items: number[] = [];
  let afterBlank = true;
  let from = 0;
  while (from <= text.length) {
    let to = text.indexOf('\n', from);
    if (to < 0) to = text.length;
    const line = text.slice(from, to);
    from = to + 1;
    let pos = 0;
    let col = 0;
    let quotes = 0;
    for (;;) {
      const c = line.charCodeAt(pos);
      if (c === 32) col++;
      else if (c === 9) col += 4 - (col % 4);
      else if (c === 62 /* > */) {
        quotes++;
        col++;
      } else break;
      pos++;
    }
    const indent = col;
    const rest = line.slice(pos);
    if (fence) {
      const t = rest.trimEnd();
      if (t.length >= fence.length && t[0] === fence[0] && /^(?:`+|~+)$/.test(t)) fence = null;
      continue;
    }
    if (rest.trim() === '') {
      afterBlank = true;
      continue;
    }
    // A line that starts an item, or follows a blank line, closes the items it is not indented
    // into; any other line may be a lazy continuation, which closes nothing.
    if (afterBlank || LIST_MARKER.test(rest)) {
      while (items.length > 0 && items[items.length - 1] > indent) items.pop();
    }
    afterBlank = false;
    // Markers may follow one another on a line ("- 1. x"), each opening a level.
    let body = rest;
    let m: RegExpExecArray | null;
    while ((m = LIST_MARKER.exec(body))) {
      col += m[0].length;
      items.push(col);
      body = body.slice(m[0].length);
      if (items.length + quotes > MAX_NESTING) return 'heavy';
    }
    if (items.length + quotes > MAX_NESTING) return 'heavy';
    const f = FENCE.exec(body);
    if (f) {
      fence = f[1];
      continue;
    }
    for (let i = body.indexOf('|'); i >= 0; i = body.indexOf('|', i + 1)) {
      if (++cells > MAX_TABLE_CELLS) return 'heavy';
    }
  }
  return text.length > MAX_PAGE_CHARS ? 'large' : 'light';
}

// A pending group is weighed again by every render until it is formatted: remember the last few
// (only a few: a growing text is a new long string each time).
const recent = new Map<string, Weight>();
const RECENT_LIMIT = 8;

export function weighMarkdown(text: string): Weight {
  if (text.length < 2_000) return weigh(text);
  let w = recent.get(text);
  if (w === undefined) {
    w = weigh(text);
    recent.set(text, w);
    if (recent.size > RECENT_LIMIT) recent.delete(recent.keys().next().value as string);
  }
  return w;
}

/** Plain text longer than this keeps its line breaks but not its runs of spaces, and is laid out in pieces. */
export const MAX_KEPT_SPACES_CHARS = 20_000;
/** Long plain text is laid out in pieces of about this length, so a growing one changes only its last. */
const PIECE_CHARS = 16_384;

const plainStyle: CSSProperties = { whiteSpace: 'pre-line', margin: 0, font: 'inherit' };
// In a box sized to its content, preserved runs of spaces cost the layout about the square of each
// run's length, and a break allowed between any two characters a pass over all of them; long
// words still wrap at the edge.
const plainLinesStyle: CSSProperties = { ...plainStyle, wordBreak: 'normal', overflowWrap: 'break-word' };

const NBSP = '\u00a0';
/** A waiting text's indentation and runs of spaces as no-break spaces, which `pre-line` keeps (a run
 *  still breaks after its last space): preserved white space lays text out several times slower. */
function keepSpaces(text: string): string {
  return text
    .replace(/^[ \t]+/gm, (lead) => NBSP.repeat(lead.replace(/\t/g, '    ').length))
    .replace(/ {2,}/g, (run) => NBSP.repeat(run.length - 1) + ' ');
}
/** Characters on a line of the reply's width, for a piece's height before its layout. */
const LINE_CHARS_GUESS = 60;

/** A piece is laid out only near the viewport: a reply of megabytes would otherwise hold the page's
 *  thread for seconds laying out text nobody sees. Until then it takes about the height of its lines,
 *  each as the layout shows it: its runs of white space one space, none at its ends. */
function pieceStyle(piece: string): CSSProperties {
  let lines = 0;
  for (const line of piece.split('\n')) {
    const shown = line.replace(/\s+/g, ' ').trim().length;
    lines += Math.max(1, Math.ceil(shown / LINE_CHARS_GUESS));
  }
  return { display: 'block', contentVisibility: 'auto', containIntrinsicSize: `auto ${(lines * 1.4).toFixed(1)}em` };
}

/** Cuts after a line break near the end of each piece where there is one, so pieces keep their places. */
function pieces(text: string): string[] {
  const out: string[] = [];
  let from = 0;
  while (text.length - from > PIECE_CHARS) {
    let to = from + PIECE_CHARS;
    const newline = text.lastIndexOf('\n', to - 1);
    if (newline >= from + PIECE_CHARS / 2) to = newline + 1;
    out.push(text.slice(from, to));
    from = to;
  }
  out.push(text.slice(from));
  return out;
}

/** A group's text as it stands; `final` marks a group that stays so, not one still waiting. */
export function plainBlock(text: string, final = false): ReactNode {
  // Text that stays plain is marked data-plain-text, text waiting to be formatted data-waiting.
  const marker = final ? { 'data-plain-text': '' } : { 'data-waiting': '' };
  if (!final && text.length <= MAX_KEPT_SPACES_CHARS) return createElement('p', { style: plainStyle, ...marker }, keepSpaces(text));
  const children = pieces(text).map((piece, i) => createElement('span', { key: i, style: pieceStyle(piece) }, piece));
  return createElement('p', { style: plainLinesStyle, ...marker }, children);
}
