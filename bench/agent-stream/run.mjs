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
const ENTER = '\uE007'; // WebDriver's Enter key
import { startProgram } from '../../e2e/harness.js';
import { answer, startFakeProvider } from '../../frontend/agent/testing/fakeProvider.mjs';
import { median } from '../pageBundle.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const CHARS = 50_000;
const CHUNKS = 2_000;
const DEVICE = `${Date.now().toString(36)}-benchstr`;
const END = 'BENCH-END-OF-REPLY';

// Each request gets its own numbering, so no reply finds its sections formatted by an earlier one.
function markdown(seed) {
  const parts = [];
  let i = seed * 1000;
  while (parts.join('').length < CHARS - 200) {
    i++;
    parts.push(`## 第 ${i} 节：流式渲染\n\n这是一段用于测量的正文，包含 **粗体**、*斜体* 与 \`行内代码\`。The quick brown fox jumps over the lazy dog.\n\n`);
    parts.push(`- 要点一：${i}\n- 要点二：${i * 2}\n- 要点三：${i * 3}\n\n`);
    parts.push(
      i % 2
        ? `\`\`\`python\ndef section_${i}(values):\n    total = 0\n    for v in values:\n        total += v * ${i}\n    return total\n\`\`\`\n\n`
        : `\`\`\`js\nfunction section${i}(values) {\n  return values.map((v) => v * ${i}).reduce((a, b) => a + b, 0);\n}\n\`\`\`\n\n`,
    );
  }
  let text = parts.join('');
  text = text.slice(0, CHARS - END.length - 2) + `\n\n${END}`;
  return text;
}

// Frame gaps from the first byte (window.__bench.firstByte, set by whoever reads the stream) to
// window.__bench.end; window.__bench.done once the frame after the end has been seen.
const FRAME_WATCH = `
  const b = (window.__bench = { firstByte: 0, end: 0, maxGap: 0, done: false, gaps: [] });
  let last = 0;
  const tick = (t) => {
    if (last && b.firstByte && (!b.end || last < b.end)) {
      b.maxGap = Math.max(b.maxGap, t - last);
      if (t - last > 50) {
        const live = document.querySelector('[data-testid="live-reply"]');
        b.gaps.push([Math.round(last - b.firstByte), Math.round(t - last), live ? live.textContent.length : -1]);
      }
    }
    last = t;
    if (b.end && t >= b.end) b.done = true;
    else requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

// The program's page: the end is the first frame after the stored reply shows the whole text.
const PROGRAM_WATCH = `
  const [END, url, verbose] = arguments;
  ${FRAME_WATCH}
  const origFetch = window.__benchFetch ?? window.fetch.bind(window);
  window.__benchFetch = origFetch;
  window.fetch = async (...args) => {
    const res = await origFetch(...args);
    if (String(args[0]).startsWith(url) && !b.firstByte) b.firstByte = performance.now();
    return res;
  };
  // Moments of the end, from the first byte: each stream read to its end (the provider's, then the
  // run's; verbose only, as it adds to every read), the live reply gone, the stored row holding the
  // whole text.
  b.marks = {};
  const mark = (name) => b.firstByte && !(name in b.marks) && (b.marks[name] = Math.round(performance.now() - b.firstByte));
  const proto = ReadableStreamDefaultReader.prototype;
  window.__benchRead ??= proto.read;
  proto.read = window.__benchRead;
  let reads = 0;
  if (verbose) {
    const read = proto.read;
    proto.read = function () {
      return read.call(this).then((r) => {
        if (r.done && b.firstByte) mark('read end ' + ++reads);
        return r;
      });
    };
  }
  // The live reply's top-level elements, to count how many the stored row kept.
  let liveEls = [];
  const seen = () => {
    if (b.end) return;
    const live = document.querySelector('[data-testid="live-reply"]');
    const body = live && live.querySelector('.markdown-body');
    if (body) liveEls = Array.from(body.children);
    if (!live && liveEls.length) mark('live gone');
    const rows = document.querySelectorAll('[data-testid="message-row"][data-role="assistant"]');
    const lastRow = rows[rows.length - 1];
    // The whole text in the stored reply, none of it left as plain text waiting to be formatted.
    // Waiting groups: data-waiting, or in earlier builds their pre-wrap style.
    if (!live && lastRow && lastRow.textContent.includes(END) && !lastRow.querySelector('.markdown-body > p[data-waiting], .markdown-body > p[style*="pre-wrap"]')) {
      obs.disconnect();
      mark('stored whole');
      b.kept = liveEls.length ? liveEls.filter((e) => e.isConnected).length / liveEls.length : 0;
      requestAnimationFrame(() => (b.end = performance.now()));
    }
  };
  // Stretches over 40 ms in which the page's thread ran no timer: busy, whatever with.
  let beat = performance.now();
  b.busy = [];
  const hb = verbose && setInterval(() => {
    const t = performance.now();
    if (t - beat > 40 && b.firstByte) b.busy.push([Math.round(beat - b.firstByte), Math.round(t - beat)]);
    beat = t;
    if (b.done) clearInterval(hb);
  }, 5);
  const obs = new MutationObserver(seen);
  obs.observe(document.body, { childList: true, subtree: true, characterData: true });`;

// A bare page in the same web view: the program's document replaced by an empty one.
const BARE_PAGE = `
  document.open();
  document.write('<!DOCTYPE html><html><head><meta charset="UTF-8"></head><body><div id="out" style="white-space:pre-wrap;font-size:18px;line-height:1.4;max-width:70%"></div></body></html>');
  document.close();`;

// Reads the same stream; with `append`, adds each chunk's text to the page as it comes.
const BARE_STREAM = `
  const [url, append, done] = arguments;
  ${FRAME_WATCH}
  const out = document.getElementById('out');
  fetch(url + '/chat/completions', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' })
    .then(async (res) => {
      b.firstByte = performance.now();
      const reader = res.body.getReader();
      const decoder = new TextDecoder();
      let rest = '';
      for (;;) {
        const { done: d, value } = await reader.read();
        if (d) break;
        if (!append) continue;
        const lines = (rest + decoder.decode(value, { stream: true })).split('\\n');
        rest = lines.pop();
        let text = '';
        for (const line of lines) {
          if (!line.startsWith('data: ') || line === 'data: [DONE]') continue;
          const delta = JSON.parse(line.slice(6)).choices[0].delta;
          if (delta.content) text += delta.content;
        }
        if (text) out.append(text);
      }
      const ended = performance.now();
      if (append) requestAnimationFrame(() => (b.end = performance.now()));
      else b.end = ended;
      const wait = () => (b.done ? done({ total: b.end - b.firstByte, maxGap: b.maxGap }) : setTimeout(wait, 20));
      wait();
    }, (e) => done({ error: String(e) }));`;

// One full layout of the finished reply (its width changed by a pixel), in ms.
const relayout = (driver, el) =>
  driver.executeScript(
    `const el = arguments[0]; void el.offsetHeight; const w = el.getBoundingClientRect().width;
     const t0 = performance.now(); el.style.width = (w - 1) + 'px'; void el.offsetHeight;
     const ms = performance.now() - t0; el.style.width = ''; return ms;`,
    el,
  );

async function programReplies(p, provider, variant) {
  const { driver, By } = p;
  const out = [];
  for (const reply of ['cold', 'warm']) {
    const newChat = await p.waitFor(By.xpath("//button[contains(., '新建')]"));
    await driver.executeScript('arguments[0].click();', newChat);
    await driver.wait(async () => (await driver.findElements(By.css('[data-testid="message-row"]'))).length === 0, 10000);
    const input = await p.waitFor(By.css('textarea'));
    await driver.wait(() => input.isEnabled(), 10000);
    await driver.executeScript(PROGRAM_WATCH, END, provider.url, !!process.env.BENCH_VERBOSE);
    await input.sendKeys(`写一篇长文 ${reply}`, ENTER);
    const settled = await driver
      .wait(() => driver.executeScript('return window.__bench.done'), Number(process.env.BENCH_TIMEOUT ?? 120000))
      .then(() => true, () => false);
    const b = await driver.executeScript('return window.__bench');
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
    const row = await driver.executeScript(`const rows = document.querySelectorAll('[data-testid="message-row"][data-role="assistant"]'); return rows[rows.length - 1];`);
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
    const r = await p.driver.executeAsyncScript(BARE_STREAM, provider.url, append);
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

function stats(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return { min: s[0], median: median(s), max: s[s.length - 1] };
}
const fmt = ({ min, median: m, max }, digits = 2) => `${m.toFixed(digits)} (${min.toFixed(digits)}–${max.toFixed(digits)})`;

async function main() {
  let requests = 0;
  const provider = await startFakeProvider({
    handler: () => answer({ content: markdown(++requests), deltas: CHUNKS, chunks: CHUNKS }),
  });
  const now = new Date().toISOString();
  const files = {
    'corvane/device_id.json': JSON.stringify({ deviceId: DEVICE, createdAt: Date.now() }),
    [`corvane/user_${DEVICE}/models/models.json`]: JSON.stringify([
      { id: 'model_bench', name: 'bench-model', provider: 'DeepSeek', modelName: 'bench-model', apiKey: 'sk-bench', baseUrl: provider.url, logo: '', createdAt: now },
    ]),
    [`corvane/user_${DEVICE}/models/selected_model_id.json`]: 'model_bench',
  };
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
