// Lets the page paint during long stretches of stream work: a body that arrived all at once
// would otherwise be read to its end in one run of promise callbacks, with no frame between.
const SLICE_MS = 8;

export function createYielder(): () => Promise<void> | undefined {
  let since = Date.now();
  return () => {
    if (Date.now() - since < SLICE_MS) return undefined;
    return new Promise<void>((resolve) =>
      setTimeout(() => {
        since = Date.now();
        resolve();
      }, 0),
    );
  };
}
