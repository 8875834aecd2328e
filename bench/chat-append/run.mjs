// Appending one message to a conversation of 1,000 and of 10,000 messages through the real host.
// Run under a display:  xvfb-run -a node bench/chat-append/run.mjs [path/to/corvane]
// The chat layer's own code (bundled from frontend/data) runs in the real program's page and
// talks to the real host: `messageStorage.addMessage` is the message-file append (strict read,
// append, whole-file write); `chatOrchestration.addMessage` adds the counter step as the chat
// store does. Figures are medians over the rounds. The floors in the same page: the file crossing the
// script channel (load+save, save alone) and, where the program has it, as the body of a request on its
// own scheme (the route the bridge takes for a value above its threshold). Run against an older build
// (no body route), the bundled chat layer falls back to the script channel: that is the "before".
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startProgram } from '../../e2e/harness.js';
import { bundleForPage, median } from '../pageBundle.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SIZES = [1000, 10000];
const ROUNDS = { 1000: 40, 10000: 15 };
const DEVICE = 'mj0bench-abcdefgh';
const CONV = 'conv_1700000000000_bench01';

function message(i) {
  const at = new Date(1700000000000 + i * 1000).toISOString();
  return {
    id: `msg_${1700000000000 + i}_${i.toString(36).padStart(7, '0')}`,
    conversationId: CONV,
    role: i % 2 ? 'assistant' : 'user',
    content: `第 ${i} 条消息：这是一段用于测量追加耗时的普通文本，长度与日常对话相近。The quick brown fox jumps over the lazy dog.`,
    status: 'sent',
    isTemp: false,
    createdAt: at,
    updatedAt: at,
  };
}

function seed(count) {
  const base = `corvane/user_${DEVICE}/chat`;
  const at = new Date().toISOString();
  return {
    'corvane/device_id.json': JSON.stringify({ deviceId: DEVICE, createdAt: Date.now() }),
    [`${base}/conversations.json`]: JSON.stringify([
      { id: CONV, title: '新对话 1', messageCount: count, lastMessagePreview: '', createdAt: at, updatedAt: at },
    ]),
    [`${base}/messages/${CONV}/messages.json`]: JSON.stringify(Array.from({ length: count }, (_, i) => message(i))),
  };
}

const ROUNDS_SCRIPT = `
const [conv, rounds, key, done] = arguments;
const { chatOrchestration, messageStorage } = window.__corvaneBench;
const I = window.__CORVANE_INTERNALS__;
(async () => {
  const append = [], withCounters = [], bareLoadSave = [], bareSave = [], bareBodySave = [];
  for (let r = 0; r < rounds; r++) {
    // The floor in the same page: the file itself crossing the bridge (read and write, or write only).
    let t0 = performance.now();
    const text = await I.invoke('load_data', { key });
    await I.invoke('save_data', { key, value: text });
    bareLoadSave.push(performance.now() - t0);
    t0 = performance.now();
    await I.invoke('save_data', { key, value: text });
    bareSave.push(performance.now() - t0);
    if (I.invokeBody) {
      t0 = performance.now();
      await I.invokeBody('save_data', { key, value: text }, 'value');
      bareBodySave.push(performance.now() - t0);
    }
  }
  for (let r = 0; r < rounds; r++) {
    let t = performance.now();
    await messageStorage.addMessage(conv, { role: 'user', content: '追加的消息 ' + r });
    append.push(performance.now() - t);
    t = performance.now();
    await chatOrchestration.addMessage(conv, { role: 'assistant', content: '追加的回复 ' + r });
    withCounters.push(performance.now() - t);
  }
  done({ append, withCounters, bareLoadSave, bareSave, bareBodySave });
})().catch((e) => done({ error: String(e && e.stack || e) }));
`;

const bundle = await bundleForPage(path.join(here, 'entry.ts'));
const binary = process.argv[2];
const rows = [];
for (const size of SIZES) {
  const files = seed(size);
  const program = await startProgram({ binary, name: `bench-chat-append-${size}`, files });
  try {
    await program.driver.manage().setTimeouts({ script: 600000 });
    await program.driver.executeScript(bundle);
    const result = await program.driver.executeAsyncScript(ROUNDS_SCRIPT, CONV, ROUNDS[size], `user_${DEVICE}/chat/messages/${CONV}/messages.json`);
    if (result.error) throw new Error(result.error);
    const bytes = Buffer.byteLength(files[`corvane/user_${DEVICE}/chat/messages/${CONV}/messages.json`]);
    rows.push({
      messages: size,
      fileKiB: Math.round(bytes / 1024),
      appendMedianMs: +median(result.append).toFixed(2),
      withCountersMedianMs: +median(result.withCounters).toFixed(2),
      bareLoadSaveMs: +median(result.bareLoadSave).toFixed(2),
      bareSaveMs: +median(result.bareSave).toFixed(2),
      appendVsLoadSave: +(median(result.append) / median(result.bareLoadSave)).toFixed(2),
      appendVsSave: +(median(result.append) / median(result.bareSave)).toFixed(2),
      bareBodySaveMs: result.bareBodySave.length ? +median(result.bareBodySave).toFixed(2) : null,
      appendVsBodySave: result.bareBodySave.length
        ? +(median(result.append) / median(result.bareBodySave)).toFixed(2)
        : null,
    });
  } finally {
    try {
      await program.stop();
    } catch {
      // the temporary folders may outlive a racing web process; the figures are taken
    }
  }
}
console.table(rows);
const [small, large] = rows;
console.log(
  `append at 1,000 messages: ${small.appendMedianMs} ms (goal < 20 ms); ` +
    `10,000 vs 1,000: time ×${(large.appendMedianMs / small.appendMedianMs).toFixed(1)} ` +
    `for file size ×${(large.fileKiB / small.fileKiB).toFixed(1)}`,
);
console.log(`rows ${JSON.stringify(rows)}`);
