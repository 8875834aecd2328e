// Renders Markdown block by block: unchanged blocks are neither parsed nor rendered again and a
// block's elements are kept for the next tree that shows the same text, so a finished reply
// reuses what its live view formatted. A render formats only a bounded amount itself; the
// finished groups it could not format are formatted in short slices between frames (the stream
// and the frames go on meanwhile) and show as plain text until a later frame mounts them. Where a
// formatter off the page's thread is given, finished groups are formatted there instead. Groups
// too costly for the page (markdownWeight) are formatted only there, or shown as plain text.
// A streamed text holds back groups that came in a burst until their formatted form is ready
// (for a moment at most), so the page lays each group out once rather than as text first.
import { memo, useEffect, useRef, useState, type ReactNode } from 'react';
import { createGroupSplitter } from './markdownBlocks';
import { MAX_FORMATTED_CHARS, plainBlock, weighMarkdown } from './markdownWeight';
import { nextFrame } from '../../../data/utils/nextFrame';

export type BlockRenderer = (blockText: string) => ReactNode;
/** Formats a block off the page's thread; undefined (or a promise of it) where it cannot. */
export type BlockFormatter = (blockText: string) => Promise<ReactNode | undefined> | undefined;

const CACHE_LIMIT = 2000;
/** Smallest group of blocks rendered as one. */
const GROUP_CHARS = 1_200;
/** Parsing allowed per render before the rest waits (one group at least): a live text leaves the
 *  frame to the stream, and where the workers take the rest the frame goes to mounting what they
 *  formatted; a finished text without them formats most of what is left in one go. */
const LIVE_PARSE_BUDGET_MS = 8;
const PARSE_BUDGET_MS = 48;
/** Formatted text newly mounted per render, live or finished: its style and layout come in the same
 *  frame, so the groups of a long reply come in over a few frames rather than in one long one. */
const MOUNT_BUDGET_CHARS = 24_000;
/** Length of one slice of formatting between frames. */
const SLICE_MS = 8;
/** How long a streamed group never shown yet may wait for its formatted form before it shows as text. */
const HOLD_MS = 100;

const caches = new WeakMap<BlockRenderer, Map<string, ReactNode>>();
// Groups past MAX_FORMATTED_CHARS as plain text, kept apart: the same group elsewhere may be formatted.
const plainCaches = new WeakMap<BlockRenderer, Map<string, ReactNode>>();

/** The entry of `render` in a per-renderer table, made on first use. */
function entryOf<T extends object>(table: WeakMap<BlockRenderer, T>, render: BlockRenderer, make: () => T): T {
  let entry = table.get(render);
  if (!entry) {
    entry = make();
    table.set(render, entry);
  }
  return entry;
}

function cacheOf(render: BlockRenderer): Map<string, ReactNode> {
  return entryOf(caches, render, () => new Map());
}

function remember(cache: Map<string, ReactNode>, text: string, node: ReactNode): void {
  cache.set(text, node);
  if (cache.size > CACHE_LIMIT) cache.delete(cache.keys().next().value as string);
}

// Groups waiting to be formatted between frames, oldest first, once each.
const queue: Array<{ render: BlockRenderer; text: string }> = [];
const queued = new WeakMap<BlockRenderer, Set<string>>();
let sliceTimer: ReturnType<typeof setTimeout> | undefined;

function enqueue(render: BlockRenderer, text: string): void {
  const set = entryOf(queued, render, () => new Set<string>());
  if (set.has(text)) return;
  set.add(text);
  queue.push({ render, text });
  sliceTimer ??= setTimeout(formatSlice, 0);
}

function formatSlice(): void {
  sliceTimer = undefined;
  const started = performance.now();
  while (queue.length > 0 && performance.now() - started < SLICE_MS) {
    const { render, text } = queue.shift()!;
    queued.get(render)?.delete(text);
    const cache = cacheOf(render);
    if (!cache.has(text)) remember(cache, text, render(text));
  }
  if (queue.length > 0) sliceTimer = setTimeout(formatSlice, 0);
}

// Groups handed to the off-thread formatter and not answered yet, with the time each was handed on
// and the moment its answer is in.
const asked = new WeakMap<BlockRenderer, Map<string, { since: number; answered: Promise<void> }>>();

// Formatters that could not format a group: the page formats a live text's last group again.
const failed = new WeakSet<BlockFormatter>();

/** Hands a group to `formatAhead`; false where it cannot take it. */
function ask(render: BlockRenderer, formatAhead: BlockFormatter, text: string): boolean {
  const set = entryOf(asked, render, () => new Map<string, { since: number; answered: Promise<void> }>());
  if (set.has(text)) return true;
  const answer = formatAhead(text);
  if (!answer) {
    failed.add(formatAhead);
    return false;
  }
  const done = (node: ReactNode | undefined) => {
    set.delete(text);
    if (node === undefined) failed.add(formatAhead);
    const cache = cacheOf(render);
    if (cache.has(text)) return;
    if (node !== undefined) remember(cache, text, node);
    else if (weighMarkdown(text) === 'light') enqueue(render, text);
    else remember(cache, text, plainBlock(text, true));
  };
  set.set(text, { since: performance.now(), answered: answer.then(done, () => done(undefined)) });
  return true;
}

/** What hands a streaming text's groups to the off-thread formatter as the stream brings them. */
export interface FormatAhead {
  /** Give it each new text of the stream in turn: its finished groups are handed on. */
  feed(text: string): void;
  /** The stream's final text: every group not handed on yet, its last one too, is handed on now.
   *  Resolves once all of the text's groups with the formatter are answered, or after `withinMs`. */
  finish(text: string, withinMs: number): Promise<void>;
}

/**
 * Hands the finished groups of a text still arriving to `formatAhead` as soon as they are complete,
 * between the page's renders of it, so that the workers keep pace with the stream rather than
 * getting a batch at each render.
 */
export function createFormatAhead(renderBlock: BlockRenderer, formatAhead: BlockFormatter): FormatAhead {
  const split = createGroupSplitter(GROUP_CHARS);
  let handed = 0;
  let offset = 0;
  // Groups keep their places as the text grows; those already handed on are not looked at again.
  const hand = (groups: string[], end: number) => {
    if (failed.has(formatAhead)) return;
    const cache = cacheOf(renderBlock);
    for (let i = handed; i < end; i++) {
      const group = groups[i];
      offset += group.length;
      handed = i + 1;
      if (offset > MAX_FORMATTED_CHARS) return;
      if (!cache.has(group) && weighMarkdown(group) === 'light' && !ask(renderBlock, formatAhead, group)) return;
    }
  };
  return {
    feed(text) {
      const groups = split(text);
      hand(groups, groups.length - 1);
    },
    finish(text, withinMs) {
      const groups = split(text);
      hand(groups, groups.length);
      const waiting = asked.get(renderBlock);
      const answers = groups.flatMap((group) => waiting?.get(group)?.answered ?? []);
      if (answers.length === 0) return Promise.resolve();
      return new Promise((resolve) => {
        const timer = setTimeout(resolve, withinMs);
        void Promise.all(answers).then(() => {
          clearTimeout(timer);
          resolve();
        });
      });
    },
  };
}

const Block = memo(function Block({ text, node }: { text: string; node: ReactNode | undefined }) {
  return <>{node === undefined ? plainBlock(text) : node}</>;
});

export interface BlockMarkdownProps {
  content: string;
  /** Turns one block's text into elements; must be a stable function. */
  renderBlock: BlockRenderer;
  /** Formats finished groups off the page's thread, giving what `renderBlock` would; stable too. */
  formatAhead?: BlockFormatter;
  /** A text still arriving: a render formats less on the page, and its last group waits as plain text. */
  progressive?: boolean;
  /** Called after a render that shows the whole of a text no longer arriving. */
  onComplete?: () => void;
  /** A live text whose end is far below the view: groups not shown yet wait, unmounted, until it is
   *  near again or the text is complete, and then mount all at once (they must get no box yet). */
  holdUnseen?: boolean;
}

export function BlockMarkdown({
  content,
  renderBlock,
  formatAhead,
  progressive = false,
  onComplete,
  holdUnseen = false,
}: BlockMarkdownProps) {
  const [, setTick] = useState(0);
  // What each position showed formatted last time: those cost nothing to show again.
  const shown = useRef<Array<string | undefined>>([]);
  // How many groups the last render showed in any form, and whether this text streamed.
  const visible = useRef(0);
  const streamed = useRef(false);
  // Where the groups held below the view begin: those mount without the budget once the text is
  // complete, as the caller gives them no box until their layout comes.
  const farFrom = useRef(Infinity);
  // A growing text is split again only from its last groups on.
  const splitter = useRef<((text: string) => string[]) | null>(null);
  /* eslint-disable react-hooks/refs, react-hooks/purity, react-hooks/immutability --
     A render is bounded by the clock and skips what the last one showed: the refs are caches and
     the time read is the budget, neither is state a render is derived from. */
  splitter.current ??= createGroupSplitter(GROUP_CHARS);
  if (progressive) streamed.current = true;
  const blocks = splitter.current(content);
  const cache = cacheOf(renderBlock);
  const budget = progressive || formatAhead !== undefined ? LIVE_PARSE_BUDGET_MS : PARSE_BUDGET_MS;
  const started = performance.now();
  let mounted = 0;
  let parsed = false;
  let pending = false;
  let liveTail = false;
  // The first group held back: it and every group after it are not shown yet.
  let held = blocks.length;
  // Groups held only until the end of the text comes near the view: no frame need be asked for them.
  const unseen = progressive && holdUnseen;
  if (progressive) farFrom.current = unseen ? Math.min(farFrom.current, visible.current) : Infinity;
  let offset = 0;
  const nodes = blocks.map((text, i) => {
    const beyond = offset > MAX_FORMATTED_CHARS;
    offset += text.length;
    let node = beyond ? undefined : cache.get(text);
    const fresh = shown.current[i] !== text;
    if (beyond) {
      const plain = entryOf(plainCaches, renderBlock, () => new Map());
      node = plain.get(text);
      if (node === undefined) {
        node = plainBlock(text, true);
        // A live text's last group is another text at every chunk.
        if (!(progressive && i === blocks.length - 1)) remember(plain, text, node);
      }
    } else if (node === undefined) {
      // A live text's finished groups go off the page's thread, and so does the last one once a
      // streamed text is complete; any other finished text formats what its budget allows itself
      // and hands on the rest. No group is formatted twice.
      const finished = i < blocks.length - 1;
      const weight = weighMarkdown(text);
      if (weight !== 'light') {
        // Too costly for the page: formatted off its thread once it no longer grows, or shown as
        // plain text for good.
        const settled = finished || !progressive;
        if (weight === 'heavy' || (settled && !(formatAhead && ask(renderBlock, formatAhead, text)))) {
          node = plainBlock(text, true);
          remember(cache, text, node);
        }
      } else {
        const offPage = (finished || (streamed.current && !progressive)) && formatAhead !== undefined;
        let away = offPage && asked.get(renderBlock)?.has(text) === true;
        if (!away && offPage && streamed.current) away = ask(renderBlock, formatAhead, text);
        // A live text's last group changes with every chunk: where the finished groups are
        // formatted off the page it stays plain text until it is finished too.
        if (progressive && !finished && formatAhead !== undefined && !failed.has(formatAhead)) {
          liveTail = true;
        } else if (!away && (!parsed || performance.now() - started < budget)) {
          parsed = true;
          node = renderBlock(text);
          remember(cache, text, node);
        } else if (!away && finished && !(offPage && ask(renderBlock, formatAhead, text))) {
          enqueue(renderBlock, text);
        }
      }
    }
    if (node !== undefined && fresh && mounted > MOUNT_BUDGET_CHARS && i < farFrom.current) node = undefined;
    // A streamed group that came in since the last render waits unseen, a moment at most, for its
    // formatted form: shown as text first, it would be laid out twice.
    if (node === undefined && streamed.current && i >= visible.current && held === blocks.length && !liveTail) {
      const since = asked.get(renderBlock)?.get(text)?.since;
      if (cache.has(text) || (since !== undefined && performance.now() - since < HOLD_MS)) held = i;
    }
    // Below the view, mounting them would only lay out and paint what nobody sees.
    if (unseen && i >= visible.current && held === blocks.length) held = i;
    if (i >= held) {
      if (!unseen) pending = true;
      return undefined;
    }
    if (node === undefined && !liveTail) pending = true;
    else if (fresh) mounted += text.length;
    return node;
  });
  /* eslint-enable react-hooks/refs, react-hooks/purity, react-hooks/immutability */
  const nowShown = blocks.map((text, i) => (nodes[i] === undefined ? undefined : text));
  useEffect(() => {
    shown.current = nowShown;
    visible.current = held;
  });

  // Show what is left in the coming frames.
  useEffect(() => {
    if (!pending) {
      if (!progressive) onComplete?.();
      return;
    }
    return nextFrame(() => setTick((t) => t + 1));
  });

  // Keys by position: a growing text changes only its last block.
  return (
    <>
      {blocks.slice(0, held).map((text, i) => (
        <Block key={i} text={text} node={nodes[i]} />
      ))}
    </>
  );
}
