// Start-up work that the first screen does not show (the start-up steps, the notification centre's
// listeners) waits until that screen has been drawn once, so the first frame never waits for it.
// Only the page's entry holds it; where nothing holds it (a root rendered on its own) the work runs at once.

const FRAME_WAIT_LIMIT_MS = 1000;

let hold: { drawn: Promise<void>; open: () => void; opening: boolean } | undefined;

/** Holds the work given to `afterFirstPaint` until `firstScreenCommitted` has been followed by a frame. */
export function holdUntilFirstPaint(): void {
  let open = () => {};
  const drawn = new Promise<void>((resolve) => {
    open = resolve;
  });
  hold = { drawn, open, opening: false };
}

/** The first screen is in the document: the hold opens once a frame showing it has been drawn. */
export function firstScreenCommitted(): void {
  if (!hold || hold.opening) return;
  hold.opening = true;
  const { open } = hold;
  // The second frame callback comes once the first frame has been drawn. A page that is not shown draws
  // no frames: it starts at once, and the timer keeps a window that was hidden meanwhile from waiting.
  if (typeof requestAnimationFrame !== 'function' || document.visibilityState === 'hidden') {
    setTimeout(open, 0);
    return;
  }
  requestAnimationFrame(() => requestAnimationFrame(open));
  setTimeout(open, FRAME_WAIT_LIMIT_MS);
}

/** Runs `work` after the first screen has been drawn; at once when nothing holds it or it has been drawn. */
export function afterFirstPaint(work: () => void): void {
  if (hold) void hold.drawn.then(work);
  else work();
}
