import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { nextFrame } from '../../../data/utils/nextFrame';
import { classOf } from './markdownPipeline';

/** Class of a text's container whose top-level parts are laid out only near the viewport. */
const DEFERRED_CLASS = 'md-deferred';
/** Marks a part of such a text that is laid out like any other from then on. */
const LAID_ATTR = 'data-laid';
/** Marks a part held below the view while its text streamed, mounted once it was complete: it has no box until laid. */
const FAR_ATTR = 'data-far';
/** Text whose parts are given their layout per frame once the stream is over. */
const STEP_CHARS = 2_000;

/** The rule behind DEFERRED_CLASS. Only parts whose containment changes nothing in their own layout
 *  take it: lists and quotes would no longer let their children's margins collapse through them, and
 *  a table wider than the reply would be clipped. */
export const DEFERRED_RULE =
  `.${DEFERRED_CLASS} > :is(p, h1, h2, h3, h4, h5, h6, hr, .${classOf('code-box')}):not([${LAID_ATTR}]) ` +
  '{ content-visibility: auto; contain-intrinsic-size: auto 3em; }\n' +
  `.${DEFERRED_CLASS} > [${FAR_ATTR}]:not([${LAID_ATTR}]) { display: none; }`;

/** Gives every part of `body` not laid out yet its layout, a few per frame, from the top. */
function layOutInSteps(body: HTMLElement): () => void {
  // Each step goes on from where the last one stopped: a long reply has tens of thousands of parts.
  let next = 0;
  let cancel = nextFrame(function step() {
    let chars = 0;
    const parts = body.children;
    while (next < parts.length) {
      const part = parts[next++];
      if (part.hasAttribute(LAID_ATTR)) continue;
      part.setAttribute(LAID_ATTR, '');
      chars += part.textContent?.length ?? 0;
      if (chars >= STEP_CHARS) {
        cancel = nextFrame(step);
        return;
      }
    }
  });
  return () => cancel();
}

/** How far below the view, in view heights, the end of a live text may lie and still take new parts. */
const NEAR_VIEW_MARGIN = '0px 0px 100% 0px';

/** The element whose scrolling shows or hides `el`, or null for the page itself. */
function scrollerOf(el: HTMLElement): HTMLElement | null {
  for (let p = el.parentElement; p; p = p.parentElement) {
    const { overflowY } = getComputedStyle(p);
    if (overflowY === 'auto' || overflowY === 'scroll') return p;
  }
  return null;
}

/**
 * A streamed reply grows below the reader, and most of a long one is out of sight until the stream
 * is over: its parts are laid out only once they come near the viewport, which spares the page
 * laying out the whole reply again and again while it arrives. Once the reply's end is far below
 * the view (`near` false), the parts still to come wait unmounted (the caller holds them); when the
 * text is complete they are mounted in one go but take no box at all (`FAR_ATTR`) until their step
 * comes. Once the text is complete and all shown, the parts still unseen are laid out in short steps
 * from the top, so that the reply soon has its true height (the scroll bar's extent, and no part
 * growing above the reader later). Texts that never streamed here are laid out as usual.
 * `body` goes on the text's container, `end` on an empty element after its parts while it is live.
 */
export function useDeferredLayout(live: boolean) {
  const body = useRef<HTMLDivElement | null>(null);
  const end = useRef<HTMLDivElement | null>(null);
  const streamed = useRef(false);
  const stop = useRef<(() => void) | null>(null);
  const [near, setNear] = useState(true);
  // Parts mounted while the text was live, and whether its end was far when it stopped.
  const seen = useRef(new WeakSet<Element>());
  const farAtEnd = useRef(false);
  // eslint-disable-next-line react-hooks/refs -- a text that streamed keeps its class for as long as it is mounted
  if (live) streamed.current = true;
  useEffect(() => () => stop.current?.(), []);
  useEffect(() => {
    const el = end.current;
    if (!live || !el || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver((entries) => setNear(entries[entries.length - 1].isIntersecting), {
      root: scrollerOf(el),
      rootMargin: NEAR_VIEW_MARGIN,
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, [live]);
  // Before the browser styles what a commit mounted. While the text is live, what mounts is what the
  // reader may see (the groups held below the view do not mount); once it is complete after a far
  // end, what mounts is those groups, which take no box.
  useLayoutEffect(() => {
    const el = body.current;
    if (!el || !streamed.current) return;
    if (live) farAtEnd.current = !near;
    else if (!farAtEnd.current) return;
    // New parts come at the end, after every part marked by an earlier commit.
    for (let part = el.lastElementChild; part; part = part.previousElementSibling) {
      if (part === end.current) continue;
      if (seen.current.has(part) || part.hasAttribute(FAR_ATTR)) break;
      if (live) seen.current.add(part);
      else part.setAttribute(FAR_ATTR, '');
    }
  });
  /** Called once the text is complete and shown whole. */
  const onComplete = useCallback(() => {
    if (!streamed.current || !body.current) return;
    stop.current?.();
    stop.current = layOutInSteps(body.current);
  }, []);
  return {
    body,
    end,
    // eslint-disable-next-line react-hooks/refs -- as above
    className: streamed.current ? DEFERRED_CLASS : undefined,
    near: near || !live,
    onComplete,
  };
}
