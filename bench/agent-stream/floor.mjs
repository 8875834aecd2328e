// What the web view itself takes to show the formatted reply as it streams, with no script of the
// program's: a first process lets the program format a reply and takes its stored row's top-level
// parts as HTML, with the page's style sheets; then, in fresh processes in turn, bare pages in the
// same web view read the same 50,000-character stream:
//   append    - appends each chunk's text to one element (bench/agent-stream/run.mjs's reference)
//   formatted - appends the parts whose text has arrived, as HTML, each as soon as it has, into a
//               container dressed as the program's (its out-of-sight parts left out of layout alike)
//   flat      - the same with code boxes that do not scroll sideways
//   inpage    - the program's own page, after a reply of its own: that reply's text emptied and the
//               parts appended into it as in `formatted` (the list, the bubble, the rest of the
//               window around it; the process is warm for both of its streams)
// For each, cold (the process's first stream) and warm (its second): total, from the first byte to
// the first frame after the last part is in, and the longest frame gap; the ratios to `append`
// measured in the same repetition. The program's own figures against `append` (run.mjs) read
// against these: what the formatted pages take beyond `append` is the engine's, the rest the script's.
// Run under a display:  CORVANE_BIN=build/corvane xvfb-run -a -s "-screen 0 1400x900x24" node bench/agent-stream/floor.mjs
// BENCH_RUNS (default 3) repetitions.
import { startProgram } from '../../e2e/harness.js';
import { BARE_PAGE, BARE_STREAM, LAST_REPLY, fmt, startReplyProvider, stats, streamReply } from './common.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 3);

// The stored reply's parts (as the stream left them: not laid out yet), the page's rules, its width.
const CAPTURE = `
  const body = (() => { ${LAST_REPLY} })().querySelector('.markdown-body');
  let css = '';
  for (const sheet of document.styleSheets) for (const rule of sheet.cssRules) css += rule.cssText + '\\n';
  const parts = Array.from(body.children, (e) => {
    const copy = e.cloneNode(true);
    copy.removeAttribute('data-laid');
    copy.removeAttribute('data-far');
    return [copy.outerHTML, e.textContent.length];
  });
  return { css, parts, width: body.getBoundingClientRect().width, className: body.className };`;

// The container dressed as the program's, and the fonts and rules of its parts found once, as the
// program finds them while the user types.
const FORMATTED_PAGE = `
  const [cap, flat] = arguments;
  const style = document.createElement('style');
  style.textContent = cap.css + (flat ? '.md-pre, .md-code-box { overflow: visible !important; }' : '');
  document.head.append(style);
  const box = document.createElement('div');
  box.style.width = cap.width + 'px';
  box.innerHTML = '<div id="fmt" class="' + cap.className + '"></div>';
  document.body.append(box);
  const probe = document.createElement('div');
  probe.className = cap.className;
  probe.style.cssText = 'position:absolute;left:-9999px;width:400px';
  probe.innerHTML = cap.parts.slice(0, 4).map((p) => p[0]).join('');
  document.body.append(probe);
  void probe.offsetHeight;
  probe.remove();`;

// The program's stored row emptied, its text container the target of the parts.
const IN_PAGE = `
  const row = (() => { ${LAST_REPLY} })();
  const body = row.querySelector('.markdown-body');
  for (const el of document.querySelectorAll('#fmt')) el.removeAttribute('id');
  body.replaceChildren();
  body.id = 'fmt';
  const list = document.querySelector('[data-testid="message-list"]');
  list.scrollTop = list.scrollHeight;`;

const VARIANTS = ['append', 'formatted', 'flat', 'inpage'];

async function main() {
  const { provider, files } = await startReplyProvider();
  let cap;
  const first = await startProgram({ name: 'bench-floor-capture', files });
  try {
    const { settled } = await streamReply(first, provider, '写一篇长文');
    if (!settled) throw new Error('the program did not settle its reply');
    cap = await first.driver.executeScript(CAPTURE);
  } finally {
    await first.stop().catch(() => undefined);
  }
  console.log(`${cap.parts.length} parts, ${cap.css.length} characters of rules, ${Math.round(cap.width)} px wide`);
  const runs = [];
  for (let run = 0; run < RUNS; run++) {
    const r = {};
    for (let k = 0; k < VARIANTS.length; k++) {
      const variant = VARIANTS[(k + run) % VARIANTS.length];
      const p = await startProgram({ name: `bench-floor-${variant}-${run}`, files });
      try {
        if (variant === 'inpage') {
          const { settled } = await streamReply(p, provider, '写一篇长文');
          if (!settled) throw new Error('the program did not settle its reply');
          await p.driver.sleep(500);
        } else {
          await p.driver.executeScript(BARE_PAGE);
          if (variant !== 'append') await p.driver.executeScript(FORMATTED_PAGE, cap, variant === 'flat');
        }
        r[variant] = [];
        for (let i = 0; i < 2; i++) {
          if (variant === 'inpage') await p.driver.executeScript(IN_PAGE);
          const res = await p.driver.executeAsyncScript(BARE_STREAM, provider.url, true, variant === 'append' ? null : cap.parts);
          if (res.error) throw new Error(res.error);
          r[variant].push(res);
          await p.driver.executeScript("for (const id of ['out', 'fmt']) { const el = document.getElementById(id); if (el) el.textContent = ''; }");
          await p.driver.sleep(500);
        }
      } finally {
        await p.stop().catch(() => undefined);
      }
    }
    runs.push(r);
    console.log(`run ${run + 1} (total/gap ms, cold then warm): ${VARIANTS.map((v) => `${v} ${r[v].map((x) => `${x.total.toFixed(0)}/${x.maxGap.toFixed(0)}`).join(' ')}`).join(', ')}`);
  }
  await provider.close();
  for (const [i, reply] of ['cold', 'warm'].entries()) {
    console.log(`${reply} (median (min–max) over ${RUNS}):`);
    for (const v of ['formatted', 'flat', 'inpage']) {
      const ratio = stats(runs.map((r) => r[v][i].total / r.append[i].total));
      const gap = stats(runs.map((r) => r[v][i].maxGap - r.append[i].maxGap));
      console.log(`  ${v}: total ÷ append page's ${fmt(ratio)}, longest frame gap − append page's ms ${fmt(gap, 0)}`);
    }
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
