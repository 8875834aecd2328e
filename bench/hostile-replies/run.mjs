// Longest gap between animation frames while the real window shows replies built to be costly to
// format: 450 nested list levels, a 2,000 × 100 table, a 2 MB single line, and, as the reference
// in the same run, an ordinary Markdown reply of about 200 KB (headings, lists, code). Each reply
// is shown two ways: live (streamed by the fake provider as fast as it can send, then stored) and
// stored (a conversation saved before the start, opened from the sidebar). Live, the 2 MB line goes
// past the longest answer the program takes and ends in its error reply.
//   gap   - the longest frame gap from the first byte (live) or the click (stored) until the page
//           has been still for 2 s after the stored reply shows its end with every part formatted
//           (or shown as plain text for good)
//   ratio - gap ÷ the ordinary reply's gap, same mode, same run
// Run under a display:  CORVANE_BIN=build/corvane xvfb-run -a -s "-screen 0 1400x900x24" node bench/hostile-replies/run.mjs
// BENCH_RUNS (default 3); BENCH_VERBOSE=1 prints each reply's gaps over 300 ms; BENCH_CASES (comma list, default all); BENCH_TIMEOUT (ms per reply, default 180000).
import { startProgram } from '../../e2e/harness.js';
import { newConversationInput } from '../../e2e/chat.js';
import { answer, startFakeProvider } from '../../frontend/agent/testing/fakeProvider.mjs';
import { median } from '../pageBundle.mjs';

const ENTER = '\uE007';
const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const TIMEOUT = Number(process.env.BENCH_TIMEOUT ?? 180000);
const DEVICE = `${Date.now().toString(36)}-benchhos`;
const END = 'BENCH-END-OF-REPLY';
// A reply longer than the program takes from a model (the 2 MB line, live) ends in an error reply
// with this text instead of its end marker.
const CUT_SHORT = 'Model answer exceeded';

const ordinary = () => {
  const parts = [];
  for (let i = 1; parts.join('').length < 200_000; i++) {
    parts.push(`## 第 ${i} 节\n\n一段正文，含 **粗体**、*斜体* 与 \`代码\`。The quick brown fox jumps over the lazy dog.\n\n`);
    parts.push(`- 要点一：${i}\n- 要点二：${i * 2}\n  - 细节 ${i}\n\n| 列 | 值 |\n|---|--:|\n| a | ${i} |\n\n`);
    parts.push(`\`\`\`python\ndef section_${i}(values):\n    return sum(v * ${i} for v in values)\n\`\`\`\n\n`);
  }
  return parts.join('');
};
export const CASES = {
  ordinary,
  nested: () => Array.from({ length: 450 }, (_, i) => `${'  '.repeat(i)}- 第 ${i} 层`).join('\n') + '\n',
  table: () =>
    [`|${Array.from({ length: 100 }, (_, i) => `c${i}`).join('|')}|`, `|${'---|'.repeat(100)}`]
      .concat(Array.from({ length: 2000 }, (_, r) => `|${Array.from({ length: 100 }, () => r % 10).join('|')}|`))
      .join('\n') + '\n',
  line: () => 'lorem ipsum dolor sit amet, 中文 consectetur '.repeat(48_000).slice(0, 2_000_000),
};
// A tag of its own on every reply, so none finds its parts formatted by an earlier one.
const textOf = (name, tag) => `回复 ${tag}\n\n${CASES[name]()}\n\n${END}`;

// Frame gaps from window.__hb.start until the page has been still 2 s after the end marker (or the
// error reply of a reply cut short) showed.
const WATCH = `
  const [END, CUT_SHORT] = arguments;
  const b = (window.__hb = { start: 0, maxGap: 0, shown: 0, done: false, gaps: [] });
  let last = 0, changed = performance.now();
  const obs = new MutationObserver(() => (changed = performance.now()));
  obs.observe(document.body, { childList: true, subtree: true, characterData: true });
  const tick = (t) => {
    if (last && b.start) {
      b.maxGap = Math.max(b.maxGap, t - last);
      // [since the start, gap, characters in the live reply (-1: none)]
      const live = document.querySelector('[data-testid="live-reply"]');
      if (t - last > 300) b.gaps.push([Math.round(last - b.start), Math.round(t - last), live ? live.textContent.length : -1]);
    }
    last = t;
    if (b.start && !b.shown) {
      const rows = document.querySelectorAll('[data-testid="message-row"][data-role="assistant"]');
      const row = rows[rows.length - 1];
      // The end marker in the stored reply, or the error reply after what was kept of it, and no part
      // left waiting to be formatted (a part shown as plain text for good carries data-plain-text).
      const waiting = document.querySelector('[data-testid="message-row"][data-role="assistant"] .markdown-body > p[style*="pre-"]:not([data-plain-text])');
      const ended = row && (row.textContent.includes(END) || row.textContent.includes(CUT_SHORT));
      if (!document.querySelector('[data-testid="live-reply"]') && ended && !waiting) b.shown = t;
    }
    if (b.shown && t - Math.max(changed, b.shown) > 2000) { b.done = true; obs.disconnect(); return; }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  const origFetch = window.__hbFetch ?? window.fetch.bind(window);
  window.__hbFetch = origFetch;
  window.fetch = async (...args) => { const res = await origFetch(...args); if (!b.start) b.start = performance.now(); return res; };`;

async function settle(driver) {
  const ok = await driver.wait(() => driver.executeScript('return window.__hb.done'), TIMEOUT).then(() => true, () => false);
  const b = await driver.executeScript('return window.__hb');
  if (process.env.BENCH_VERBOSE) console.log('  ', JSON.stringify(b));
  return ok ? b.maxGap : Infinity;
}

async function live(p, name) {
  const { driver } = p;
  const input = await newConversationInput(p);
  await driver.executeScript(WATCH, END, CUT_SHORT);
  await input.sendKeys(`hostile ${name}`, ENTER);
  return settle(driver);
}

async function stored(p, name) {
  const { driver, By } = p;
  const item = await p.waitFor(By.xpath(`//*[@data-testid='chat-item'][contains(., '存储 ${name}')]`), 20000);
  await driver.executeScript(WATCH, END, CUT_SHORT);
  await driver.executeScript('window.__hb.start = performance.now(); arguments[0].click();', item);
  return settle(driver);
}

function seed(providerUrl, names) {
  const start = Date.parse('2026-01-01T00:00:00Z');
  const now = new Date(start).toISOString();
  const base = `corvane/user_${DEVICE}`;
  const files = {
    'corvane/device_id.json': JSON.stringify({ deviceId: DEVICE, createdAt: start }),
    [`${base}/models/models.json`]: JSON.stringify([
      { id: 'model_b', name: 'bench-model', provider: 'DeepSeek', modelName: 'bench-model', apiKey: 'sk-bench', baseUrl: providerUrl, logo: '', createdAt: now },
    ]),
    [`${base}/models/selected_model_id.json`]: 'model_b',
  };
  const convs = names.map((name, k) => {
    const id = `conv_${start + k}_stored${String(k).padStart(2, '0')}`;
    const msg = (i, role, content) => ({ id: `msg_${start + k * 10 + i}_${name}${i}`, conversationId: id, role, content, status: 'sent', isTemp: false, createdAt: now });
    files[`${base}/chat/messages/${id}/messages.json`] = JSON.stringify([msg(0, 'user', `stored ${name}`), msg(1, 'assistant', textOf(name, `stored ${name}`))]);
    return { id, title: `存储 ${name}`, messageCount: 2, createdAt: now, updatedAt: now };
  });
  files[`${base}/chat/conversations.json`] = JSON.stringify(convs);
  return files;
}

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return `${median(s).toFixed(2)} (${s[0].toFixed(2)}–${s[s.length - 1].toFixed(2)})`;
};

async function main() {
  const names = (process.env.BENCH_CASES ?? 'ordinary,nested,table,line').split(',');
  if (!names.includes('ordinary')) names.unshift('ordinary');
  let requests = 0;
  const provider = await startFakeProvider({
    handler: (req) => {
      const name = String(req.body?.messages?.at(-1)?.content ?? '').replace(/^hostile /, '');
      return answer({ content: textOf(name, `live ${++requests}`), deltas: 2000, chunks: 2000 });
    },
  });
  const runs = [];
  for (let run = 0; run < RUNS; run++) {
    const p = await startProgram({ name: `bench-hostile-${run}`, files: seed(provider.url, names) });
    const r = { live: {}, stored: {} };
    try {
      // The order turns from one run to the next.
      for (let k = 0; k < names.length; k++) {
        const name = names[(k + run) % names.length];
        r.stored[name] = await stored(p, name);
        r.live[name] = await live(p, name);
        console.log(`run ${run + 1} ${name}: stored ${r.stored[name].toFixed(0)} ms, live ${r.live[name].toFixed(0)} ms`);
      }
    } finally {
      await p.stop().catch(() => undefined);
    }
    runs.push(r);
  }
  await provider.close();
  for (const mode of ['stored', 'live']) {
    console.log(`${mode}: longest frame gap ms, median (min–max) over ${RUNS}; ÷ ordinary reply's in the same run`);
    for (const name of names) {
      const gaps = runs.map((r) => r[mode][name]);
      const ratio = runs.map((r) => r[mode][name] / r[mode].ordinary);
      console.log(`  ${name.padEnd(9)} ${stats(gaps)} ms   ratio ${stats(ratio)}`);
    }
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
