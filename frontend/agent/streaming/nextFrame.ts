// Runs a callback before the next paint, or after `latestMs` if no frame comes first (the web
// view runs its frames only when no timer or message is waiting, so a busy stream can hold
// them off; work done meanwhile is kept for the frame that finally comes). Returns its cancel.
export function nextFrame(cb: () => void, latestMs = 50): () => void {
  let frame: number | undefined;
  const timer = setTimeout(run, latestMs);
  if (typeof requestAnimationFrame === 'function') frame = requestAnimationFrame(run);
  function run() {
    clearTimeout(timer);
    if (frame !== undefined) cancelAnimationFrame(frame);
    cb();
  }
  return () => {
    clearTimeout(timer);
    if (frame !== undefined) cancelAnimationFrame(frame);
  };
}
