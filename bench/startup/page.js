// Injected at document start into the bench build's page (CORVANE_BENCH_PAGE_SCRIPT): reports the page's
// moments through `bench_mark`. "frame" is the second frame after the page is ready, that is after the
// sidebar lists all READY_COUNT seeded conversations; its label carries the page's own timings.
(() => {
  const expected = READY_COUNT;
  const internals = window.__CORVANE_INTERNALS__;
  const mark = (label) => internals.invoke('bench_mark', { label }).catch(() => {});
  const at = { script: performance.now() };
  mark('script');
  const twoFrames = (next) => requestAnimationFrame(() => requestAnimationFrame(next));
  // Stretches of at least 30 ms in which the page's thread ran no timer (script, style, layout, paint),
  // from the page script to the frame mark: [start, length] in page time.
  const busy = [];
  let last = performance.now();
  let probing = true;
  const probe = () => {
    const now = performance.now();
    if (now - last >= 30) busy.push([Math.round(last), Math.round(now - last)]);
    last = now;
    if (probing) setTimeout(probe, 0);
  };
  setTimeout(probe, 0);
  document.addEventListener('DOMContentLoaded', () => { at.domContentLoaded = performance.now(); mark('domContentLoaded'); });
  const watch = new MutationObserver(() => {
    if (at.app === undefined && document.querySelector('[data-testid="app"]')) {
      at.app = performance.now();
      mark('app');
      twoFrames(() => { at.appFrame = performance.now(); mark('appFrame'); });
    }
    if (at.ready === undefined && document.querySelectorAll('[data-testid="chat-item"]').length >= expected) {
      at.ready = performance.now();
      watch.disconnect();
      mark('ready');
      twoFrames(() => {
        at.frame = performance.now();
        probing = false;
        const nav = performance.getEntriesByType('navigation')[0];
        const script = performance.getEntriesByType('resource').find((r) => /\/assets\/index-[^/]*\.js$/.test(r.name));
        const paint = Object.fromEntries(performance.getEntriesByType('paint').map((p) => [p.name, p.startTime]));
        const round = (x) => (x === undefined ? undefined : Math.round(x * 10) / 10);
        mark('frame ' + JSON.stringify({
          at: Object.fromEntries(Object.entries(at).map(([k, v]) => [k, round(v)])),
          paint,
          navigation: nav && { responseEnd: round(nav.responseEnd), domInteractive: round(nav.domInteractive),
            domContentLoadedEventEnd: round(nav.domContentLoadedEventEnd), loadEventEnd: round(nav.loadEventEnd) },
          bundle: script && { fetchStart: round(script.fetchStart), responseEnd: round(script.responseEnd),
            decodedBodySize: script.decodedBodySize },
          elements: document.getElementsByTagName('*').length,
          busy,
        }));
      });
    }
  });
  watch.observe(document, { childList: true, subtree: true });
})();
