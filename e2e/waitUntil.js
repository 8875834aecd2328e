// Polls `fn` every 100 ms until it gives a truthy value (returned) or `timeout` passes (throws).
export async function waitUntil(what, fn, timeout = 20000) {
  const deadline = Date.now() + timeout;
  let last;
  while (Date.now() < deadline) {
    try {
      last = await fn();
      if (last) return last;
    } catch (err) {
      last = err;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`timed out waiting for ${what} (last: ${last})`);
}

// The window's rectangle once `predicate` holds for it, or the last one seen after `timeout`.
export async function windowRectWhen(driver, predicate, timeout = 5000) {
  const rect = () => driver.manage().window().getRect();
  const deadline = Date.now() + timeout;
  let r = await rect();
  while (!predicate(r) && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    r = await rect();
  }
  return r;
}
