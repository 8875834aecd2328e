// Runs a callback before the next paint, or after `latestMs` if no frame comes first (a view
// that shows no frames, hidden or held off, would otherwise never run it). A fallback timer that
// fires late found the page busy, and then a frame is due: it waits for that frame rather than
// put more work ahead of it, up to `MAX_WAITS` times. Returns its cancel.
const LATE_MS = 15;
const MAX_WAITS = 3;

export function nextFrame(cb: () => void, latestMs = 50): () => void {
  let frame: number | undefined;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let waits = 0;
  const arm = () => {
    const due = performance.now() + latestMs;
    timer = setTimeout(() => {
      if (frame !== undefined && performance.now() - due > LATE_MS && ++waits <= MAX_WAITS) arm();
      else run();
    }, latestMs);
  };
  const cancel = () => {
    clearTimeout(timer);
    if (frame !== undefined) cancelAnimationFrame(frame);
  };
  function run() {
    cancel();
    cb();
  }
  arm();
  if (typeof requestAnimationFrame === 'function') frame = requestAnimationFrame(run);
  return cancel;
}
