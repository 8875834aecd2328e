// What the stream benches share: the reply the fake provider streams, the frame watch, the program's
// page watch and the bare pages in the same web view.
import { newConversationInput } from '../../e2e/chat.js';
import { startFakeProvider, answer } from '../../frontend/agent/testing/fakeProvider.mjs';
import { median } from '../pageBundle.mjs';

export const ENTER = '\uE007'; // WebDriver's Enter key
export const CHARS = 50_000;
export const CHUNKS = 2_000;
export const DEVICE = `${Date.now().toString(36)}-benchstr`;
export const END = 'BENCH-END-OF-REPLY';

// Each request gets its own numbering, so no reply finds its sections formatted by an earlier one.
export function markdown(seed) {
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
export const FRAME_WATCH = `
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
export const PROGRAM_WATCH = `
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
export const BARE_PAGE = `
  document.open();
  document.write('<!DOCTYPE html><html><head><meta charset="UTF-8"></head><body><div id="out" style="white-space:pre-wrap;font-size:18px;line-height:1.4;max-width:70%"></div></body></html>');
  document.close();`;

// Reads the same stream; with `append`, adds each chunk's text to the page as it comes. With `parts`
// (bench/agent-stream/floor.mjs: the formatted parts of a reply as HTML, each with its text's length),
// adds each part instead once as much of the stream has come as its share of the whole text.
export const BARE_STREAM = `
  const [url, append, parts, done] = arguments;
  ${FRAME_WATCH}
  const out = document.getElementById(parts ? 'fmt' : 'out');
  let add = (text) => out.append(text);
  if (parts) {
    const whole = parts.reduce((n, p) => n + p[1], 0);
    let at = 0;
    const due = parts.map((p) => ((at += p[1]) / whole) * ${CHARS});
    let got = 0;
    let next = 0;
    add = (text) => {
      got = text === null ? Infinity : got + text.length;
      let html = '';
      while (next < parts.length && due[next] <= got) html += parts[next++][0];
      if (html) out.insertAdjacentHTML('beforeend', html);
    };
  }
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
        if (text) add(text);
      }
      if (parts) add(null);
      const ended = performance.now();
      if (append) requestAnimationFrame(() => (b.end = performance.now()));
      else b.end = ended;
      const wait = () => (b.done ? done({ total: b.end - b.firstByte, maxGap: b.maxGap }) : setTimeout(wait, 20));
      wait();
    }, (e) => done({ error: String(e) }));`;

// One full layout of the finished reply (its width changed by a pixel), in ms.
export const relayout = (driver, el) =>
  driver.executeScript(
    `const el = arguments[0]; void el.offsetHeight; const w = el.getBoundingClientRect().width;
     const t0 = performance.now(); el.style.width = (w - 1) + 'px'; void el.offsetHeight;
     const ms = performance.now() - t0; el.style.width = ''; return ms;`,
    el,
  );

/** The fake provider streaming a new reply for each request, and the data folder's files that select it. */
export async function startReplyProvider() {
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
  return { provider, files };
}

/** Sends one message in a new conversation of the program's page and waits for the reply to settle;
 *  window.__bench as the page left it, and whether it settled. */
export async function streamReply(p, provider, prompt, verbose = false) {
  const { driver } = p;
  const input = await newConversationInput(p);
  await driver.executeScript(PROGRAM_WATCH, END, provider.url, verbose);
  await input.sendKeys(prompt, ENTER);
  const settled = await driver
    .wait(() => driver.executeScript('return window.__bench.done'), Number(process.env.BENCH_TIMEOUT ?? 120000))
    .then(() => true, () => false);
  return { settled, b: await driver.executeScript('return window.__bench') };
}

/** The last assistant row of the program's page. */
export const LAST_REPLY = `const rows = document.querySelectorAll('[data-testid="message-row"][data-role="assistant"]'); return rows[rows.length - 1];`;

export function stats(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return { min: s[0], median: median(s), max: s[s.length - 1] };
}
export const fmt = ({ min, median: m, max }, digits = 2) => `${m.toFixed(digits)} (${min.toFixed(digits)}–${max.toFixed(digits)})`;

