// Streams a 50,000-character Markdown reply with code blocks in 2,000 chunks from the fake
// provider as fast as it can send, into the real window, against two bare pages in the same web
// view fed the same stream, in one run. Each repetition starts three fresh processes, in an order
// that turns from one repetition to the next:
//   program - the real page: a first reply (cold) and a second one in a new conversation (warm)
//   append  - the document replaced by a bare page that appends each chunk's text to one element
//   read    - the document replaced by a bare page that only reads the stream
// Each reports, for its first (cold) and second (warm) stream:
//   total - from the answer's first byte to the first frame that shows all of it, in the program
//           the stored reply with every part formatted (for `read`: to its last byte; this is the
//           raw stream time the ratios divide by)
//   gap   - the longest gap between animation frames from the first byte to the end
// Run under a display:  CORVANE_BIN=build/corvane xvfb-run -a -s "-screen 0 1400x900x24" node bench/agent-stream/run.mjs
// BENCH_RUNS (default 3) repetitions; BENCH_VERBOSE=1 prints every gap over 50 ms of the program's page;
// BENCH_TIMEOUT (ms, default 120000) bounds the wait for one reply.
import { startProgram } from '../../e2e/harness.js';
import { BARE_PAGE, BARE_STREAM, LAST_REPLY, fmt, relayout, startReplyProvider, stats, streamReply } from './common.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 3);

async function programReplies(p, provider, variant) {
  const { driver } = p;
  const out = [];
  for (const reply of ['cold', 'warm']) {
    const { settled, b } = await streamReply(p, provider, `写一篇长文 ${reply}`, !!process.env.BENCH_VERBOSE);
    if (!settled) {
      // Counted as never done, so that it shows in the figures rather than ending the run.
      const left = await driver.executeScript(
        `const rows = document.querySelectorAll('[data-testid="message-row"][data-role="assistant"]');
         const row = rows[rows.length - 1];
         return row ? row.querySelectorAll('.markdown-body > p[data-waiting], .markdown-body > p[style*="pre-wrap"]').length : -1;`,
      );
      console.log(`  ${variant} ${reply}: the reply did not settle (${left} parts left unformatted)`);
      out.push({ total: Infinity, maxGap: b.maxGap });
      continue;
    }
    if (process.env.BENCH_VERBOSE) console.log(`  ${variant} ${reply} gaps [at, length, live chars]:`, JSON.stringify(b.gaps));
    if (process.env.BENCH_VERBOSE) {
      console.log(`  ${variant} ${reply} busy thread [at, length]:`, JSON.stringify(b.busy));
      console.log(`  ${variant} ${reply}: ${(b.kept * 100).toFixed(0)} % of the live reply's top-level elements kept by the stored row`);
      console.log(`  ${variant} ${reply} end [ms from the first byte]:`, JSON.stringify({ ...b.marks, frame: Math.round(b.end - b.firstByte) }));
    }
    const row = await driver.executeScript(LAST_REPLY);
    out.push({ total: b.end - b.firstByte, maxGap: b.maxGap, relayout: await relayout(driver, row) });
    // Let the stored reply settle before the next one.
    await driver.sleep(500);
  }
  return out;
}

async function bareStreams(p, provider, append) {
  await p.driver.executeScript(BARE_PAGE);
  const out = [];
  for (let i = 0; i < 2; i++) {
    const r = await p.driver.executeAsyncScript(BARE_STREAM, provider.url, append, null);
    if (r.error) throw new Error(r.error);
    if (append) r.relayout = await relayout(p.driver, await p.driver.findElement(p.By.css('#out')));
    out.push(r);
    await p.driver.executeScript("document.getElementById('out').textContent = ''");
    await p.driver.sleep(500);
  }
  return out;
}

// CORVANE_BIN_BEFORE names a second build of the program (an earlier one) to run as a fourth variant.
const BEFORE = process.env.CORVANE_BIN_BEFORE;
const VARIANTS = BEFORE ? ['program', 'append', 'before', 'read'] : ['program', 'append', 'read'];
const PROGRAMS = ['program', 'before'];

async function main() {
  const { provider, files } = await startReplyProvider();
  const runs = [];
  for (let run = 0; run < RUNS; run++) {
    const r = {};
    for (let k = 0; k < VARIANTS.length; k++) {
      const variant = VARIANTS[(k + run) % VARIANTS.length];
      const binary = variant === 'before' ? BEFORE : undefined;
      const p = await startProgram({ binary, name: `bench-agent-stream-${variant}-${run}`, files });
      try {
        r[variant] = PROGRAMS.includes(variant) ? await programReplies(p, provider, variant) : await bareStreams(p, provider, variant === 'append');
      } finally {
        await p.stop().catch(() => undefined);
      }
    }
    runs.push(r);
    const line = VARIANTS.map((v) => `${v} ${r[v].map((x) => `${x.total.toFixed(0)}/${x.maxGap.toFixed(0)}`).join(' ')}`).join(', ');
    console.log(`run ${run + 1} (total/gap ms, cold then warm): ${line}`);
  }
  await provider.close();
  for (const [i, reply] of ['cold', 'warm'].entries()) {
    const of = (v, key) => runs.map((r) => r[v][i][key]);
    const ratio = (v) => runs.map((r) => r[v][i].total / r.read[i].total);
    console.log(`${reply} (median (min–max) over ${RUNS}):`);
    console.log(`  raw stream (read page) ${fmt(stats(of('read', 'total')), 0)} ms`);
    const others = VARIANTS.filter((v) => v !== 'read');
    console.log(`  total ÷ raw stream: ${others.map((v) => `${v} ${fmt(stats(ratio(v)))}`).join(', ')}`);
    console.log(`  longest frame gap ms: ${VARIANTS.map((v) => `${v} ${fmt(stats(of(v, 'maxGap')), 0)}`).join(', ')}`);
    const appendRatio = (v) => runs.map((r) => r[v][i].total / r.append[i].total);
    const gapOver = (v) => runs.map((r) => r[v][i].maxGap - r.append[i].maxGap);
    const progs = PROGRAMS.filter((v) => VARIANTS.includes(v));
    console.log(`  total ÷ append page's: ${progs.map((v) => `${v} ${fmt(stats(appendRatio(v)))}`).join(', ')}`);
    console.log(`  longest frame gap − append page's ms: ${progs.map((v) => `${v} ${fmt(stats(gapOver(v)), 0)}`).join(', ')}`);
    const relayoutOf = (v) => runs.map((r) => r[v][i].relayout);
    console.log(`  one layout of the finished text ms: ${['append', ...progs].map((v) => `${v} ${fmt(stats(relayoutOf(v)), 0)}`).join(', ')}`);
    const gapRatio = (v) => runs.map((r) => r[v][i].maxGap / r.append[i].maxGap);
    console.log(`  longest frame gap ÷ append page's: ${PROGRAMS.filter((v) => VARIANTS.includes(v)).map((v) => `${v} ${fmt(stats(gapRatio(v)))}`).join(', ')}`);
    if (BEFORE) console.log(`  program ÷ before: total ${fmt(stats(runs.map((r) => r.program[i].total / r.before[i].total)))}`);
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
