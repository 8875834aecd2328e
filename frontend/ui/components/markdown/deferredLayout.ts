import { useCallback, useEffect, useRef } from 'react';
import { nextFrame } from '../../../data/utils/nextFrame';
import { classOf } from './markdownPipeline';

/** Class of a text's container whose top-level parts are laid out only near the viewport. */
const DEFERRED_CLASS = 'md-deferred';
/** Marks a part of such a text that is laid out like any other from then on. */
const LAID_ATTR = 'data-laid';
/** Text whose parts are given their layout per frame once the stream is over. */
const STEP_CHARS = 2_000;

/** The rule behind DEFERRED_CLASS. Only parts whose containment changes nothing in their own layout
 *  take it: lists and quotes would no longer let their children's margins collapse through them, and
 *  a table wider than the reply would be clipped. */
export const DEFERRED_RULE =
  `.${DEFERRED_CLASS} > :is(p, h1, h2, h3, h4, h5, h6, hr, .${classOf('code-box')}):not([${LAID_ATTR}]) ` +
  '{ content-visibility: auto; contain-intrinsic-size: auto 3em; }';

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

/**
 * A streamed reply grows below the reader, and most of a long one is out of sight until the stream
 * is over: its parts are laid out only once they come near the viewport, which spares the page
 * laying out the whole reply again and again while it arrives. Once the text is complete and all
 * shown, the parts still unseen are laid out in short steps, so that the reply soon has its true
 * height (the scroll bar's extent, and no part growing above the reader later).
 * Texts that never streamed here are laid out as usual.
 */
export function useDeferredLayout(live: boolean) {
  const body = useRef<HTMLDivElement | null>(null);
  const streamed = useRef(false);
  const stop = useRef<(() => void) | null>(null);
  // eslint-disable-next-line react-hooks/refs -- a text that streamed keeps its class for as long as it is mounted
  if (live) streamed.current = true;
  useEffect(() => () => stop.current?.(), []);
  /** Called once the text is complete and shown whole. */
  const onComplete = useCallback(() => {
    if (!streamed.current || !body.current) return;
    stop.current?.();
    stop.current = layOutInSteps(body.current);
  }, []);
  // eslint-disable-next-line react-hooks/refs -- as above
  return { body, className: streamed.current ? DEFERRED_CLASS : undefined, onComplete };
}
