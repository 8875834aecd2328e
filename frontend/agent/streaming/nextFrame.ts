// Runs a callback before the next paint. Frames come while a stream is read (its chunks are
// handled in short tasks), so waiting for one never stalls the work; a page without frames
// (tests) gets a short timer instead. Returns its cancel.
export function nextFrame(cb: () => void): () => void {
  if (typeof requestAnimationFrame === 'function') {
    const frame = requestAnimationFrame(() => cb());
    return () => cancelAnimationFrame(frame);
  }
  const timer = setTimeout(cb, 16);
  return () => clearTimeout(timer);
}
