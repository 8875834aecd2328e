// Streams a 50,000-character Markdown reply with code blocks in 2,000 chunks from the fake
// provider as fast as it can send, into the real window, and reports:
//   total  - from the answer's first byte to the final render of the stored reply
//   raw    - the same stream read by the page's fetch with nothing else to do
//   gap    - the longest gap between animation frames while the reply streamed
// Run under a display:  CORVANE_BIN=build-agent/corvane xvfb-run -a -s "-screen 0 1400x900x24" node bench/agent-stream/run.mjs
const ENTER = '\uE007'; // WebDriver's Enter key
import { startProgram } from '../../e2e/harness.js';
import { answer, startFakeProvider } from '../../frontend/agent/testing/fakeProvider.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const CHARS = 50_000;
const CHUNKS = 2_000;
const DEVICE = `${Date.now().toString(36)}-benchstr`;
const END = 'BENCH-END-OF-REPLY';

function markdown() {
  const parts = [];
  let i = 0;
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

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function main() {
  const text = markdown();
  const script = () => answer({ content: text, deltas: CHUNKS, chunks: CHUNKS });
  const provider = await startFakeProvider({ handler: script });
  const now = new Date().toISOString();
  const files = {
    'corvane/device_id.json': JSON.stringify({ deviceId: DEVICE, createdAt: Date.now() }),
    [`corvane/user_${DEVICE}/models/models.json`]: JSON.stringify([
      { id: 'model_bench', name: 'bench-model', provider: 'DeepSeek', modelName: 'bench-model', apiKey: 'sk-bench', baseUrl: provider.url, logo: '', createdAt: now },
    ]),
    [`corvane/user_${DEVICE}/models/selected_model_id.json`]: 'model_bench',
  };
  const results = [];
  for (let run = 0; run < RUNS; run++) {
    const p = await startProgram({ name: `bench-agent-stream-${run}`, files });
    const { driver, By } = p;
    try {
      const newChat = await p.waitFor(By.xpath("//button[contains(., '新建')]"));
      await driver.executeScript('arguments[0].click();', newChat);
      const input = await p.waitFor(By.css('textarea'));
      await driver.wait(() => input.isEnabled(), 5000);
      await driver.executeScript(
        `const END = arguments[0], url = arguments[1];
         const b = (window.__bench = { firstByte: 0, finalRender: 0, maxGap: 0, frames: 0, done: false });
         const origFetch = window.fetch.bind(window);
         window.fetch = async (...args) => {
           const res = await origFetch(...args);
           if (String(args[0]).startsWith(url) && !b.firstByte) b.firstByte = performance.now();
           return res;
         };
         let last = 0;
         b.gaps = [];
         const tick = (t) => {
           if (last && b.firstByte && !b.finalRender) {
             b.maxGap = Math.max(b.maxGap, t - last);
             if (t - last > 50) {
               const live = document.querySelector('[data-testid="live-reply"]');
               b.gaps.push([Math.round(last - b.firstByte), Math.round(t - last), live ? live.textContent.length : -1]);
             }
           }
           last = t; b.frames++;
           if (!b.done) requestAnimationFrame(tick);
         };
         requestAnimationFrame(tick);
         b.beats = []; let lastBeat = performance.now();
         const beat = setInterval(() => { const t = performance.now(); if (t - lastBeat > 60) b.beats.push([Math.round(lastBeat - (b.firstByte || t)), Math.round(t - lastBeat)]); lastBeat = t; if (b.done) clearInterval(beat); }, 10);
         const seen = () => {
           if (b.finalRender) return;
           const live = document.querySelector('[data-testid="live-reply"]');
           const rows = document.querySelectorAll('[data-testid="message-row"][data-role="assistant"]');
           const lastRow = rows[rows.length - 1];
           if (!live && lastRow && lastRow.textContent.includes(END)) {
             requestAnimationFrame(() => { b.finalRender = performance.now(); setTimeout(() => (b.done = true), 50); });
             obs.disconnect();
           }
         };
         const obs = new MutationObserver(seen);
         obs.observe(document.body, { childList: true, subtree: true, characterData: true });`,
        END,
        provider.url,
      );
      await input.sendKeys('写一篇长文', ENTER);
      await driver.wait(() => driver.executeScript('return window.__bench.done'), 120000, 'reply did not finish');
      const b = await driver.executeScript('return window.__bench');
      const raw = await driver.executeAsyncScript(
        `const [url, done] = arguments;
         const t0 = performance.now();
         fetch(url + '/chat/completions', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' })
           .then(async (res) => {
             const t1 = performance.now();
             const reader = res.body.getReader();
             let bytes = 0;
             for (;;) { const { done: d, value } = await reader.read(); if (d) break; bytes += value.length; }
             done({ raw: performance.now() - t1, bytes, headers: t1 - t0 });
           }, (e) => done({ error: String(e) }));`,
        provider.url,
      );
      if (process.env.BENCH_VERBOSE) console.log('gaps [at, length, live chars]:', JSON.stringify(b.gaps), 'timer gaps', JSON.stringify(b.beats));
      results.push({ total: b.finalRender - b.firstByte, raw: raw.raw, maxGap: b.maxGap, frames: b.frames, bytes: raw.bytes });
      console.log(`run ${run + 1}: total ${(b.finalRender - b.firstByte).toFixed(0)} ms, raw ${raw.raw.toFixed(0)} ms, ` +
        `longest frame gap ${b.maxGap.toFixed(0)} ms, ${raw.bytes} bytes`);
    } finally {
      await p.stop().catch(() => undefined);
    }
  }
  await provider.close();
  const total = median(results.map((r) => r.total));
  const raw = median(results.map((r) => r.raw));
  const gap = median(results.map((r) => r.maxGap));
  console.log(`median over ${RUNS}: total ${total.toFixed(0)} ms, raw stream ${raw.toFixed(0)} ms (ratio ${(total / raw).toFixed(2)}), longest frame gap ${gap.toFixed(0)} ms`);
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
