// The first layout of text in a size, weight or style the page has not shown yet finds its fonts,
// and their fallback for Chinese, which costs that frame tens of milliseconds. Laying a sample of
// each out unseen ahead of time moves that cost out of the frame that shows it.

/** Lays each piece of HTML out unseen, one per task so that the page stays responsive, and removes them. */
export function warmUpFonts(pieces: readonly string[]): void {
  if (typeof document === 'undefined' || pieces.length === 0) return;
  const host = document.createElement('div');
  host.setAttribute('aria-hidden', 'true');
  host.style.cssText = 'position: fixed; left: -10000px; top: 0; width: 800px; visibility: hidden; pointer-events: none';
  let next = 0;
  const step = () => {
    if (next === 0) document.body.appendChild(host);
    host.insertAdjacentHTML('beforeend', pieces[next]);
    void host.offsetHeight;
    if (++next < pieces.length) setTimeout(step, 0);
    else host.remove();
  };
  setTimeout(step, 0);
}
