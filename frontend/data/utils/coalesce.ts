// A refresh that many triggers may ask for at once: one run at a time, and every request made while it
// runs is folded into a single further run, so a burst of triggers costs two runs, not one per trigger.

/**
 * Wraps `run` (which handles its own failures). The promise a request gets settles after a run that
 * started after the request was made.
 */
export function coalesced(run: () => Promise<unknown>): () => Promise<void> {
  let current: Promise<void> | null = null;
  let queued: Promise<void> | null = null;
  const start = (): Promise<void> => {
    const started: Promise<void> = run().then(finish, finish);
    function finish() {
      if (current === started && !queued) current = null;
    }
    current = started;
    return started;
  };
  return () => {
    if (!current) return start();
    queued ??= current.then(() => {
      queued = null;
      return start();
    });
    return queued;
  };
}
