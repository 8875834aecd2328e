// Creating, renaming and deleting one document in a knowledge base of 2,000 items, and deleting
// folders of 50 and 200 items, through the real host.
// Run under a display:  xvfb-run -a node bench/knowledge-ops/run.mjs [path/to/corvane]
// The knowledge services (bundled from frontend/knowledge) run in the real program's page. Each
// round also times the reference: one read and one write of the same index file through the
// host, which is what one change of the index costs at the least. Figures are min/median/max
// over the rounds, and each operation's median is given as a ratio to the reference's.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startProgram } from '../../e2e/harness.js';
import { bundleForPage, median } from '../pageBundle.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const DEVICE = 'mj0bench-knowledg';
const ROUNDS = 30;
const FOLDERS = 40;
const DOCS_PER_FOLDER = 49; // 40 folders + 1,960 documents = 2,000 items

const at = new Date(1700000000000).toISOString();
const TEXT = '知识库中的一篇普通文档，正文与日常笔记长度相近。The quick brown fox jumps over the lazy dog. ';

/** A folder holding `subfolders` folders of `docsEach` documents: 1 + subfolders × (1 + docsEach) items. */
function nestedFolder(id, subfolders, docsEach, items, files, base) {
  items.push({ id, title: id, createdAt: at, updatedAt: at, fileType: 'folder' });
  for (let s = 0; s < subfolders; s++) {
    const sub = `${id}_s${s}`;
    items.push({ id: sub, title: sub, createdAt: at, updatedAt: at, fileType: 'folder', parentId: id });
    for (let d = 0; d < docsEach; d++) {
      const doc = `${sub}_d${d}`;
      items.push({ id: doc, title: doc, content: TEXT, createdAt: at, updatedAt: at, fileType: 'txt', parentId: sub });
      files[`${base}/${id}/${sub}/doc_${doc}.txt`] = TEXT.repeat(4);
    }
  }
}

function seed() {
  const base = `corvane/user_${DEVICE}/knowledge`;
  const files = { 'corvane/device_id.json': JSON.stringify({ deviceId: DEVICE, createdAt: Date.now() }) };
  const items = [];
  for (let f = 0; f < FOLDERS; f++) {
    const folder = `1700000000000_folder${f}`;
    items.push({ id: folder, title: `文件夹 ${f}`, createdAt: at, updatedAt: at, fileType: 'folder' });
    for (let d = 0; d < DOCS_PER_FOLDER; d++) {
      const id = `1700000000${String(f * 100 + d).padStart(3, '0')}_doc${f}_${d}`;
      items.push({ id, title: `文档 ${f}-${d}`, content: TEXT, createdAt: at, updatedAt: at, fileType: 'txt', parentId: folder });
      files[`${base}/${folder}/doc_${id}.txt`] = TEXT.repeat(3);
    }
  }
  const baseItems = items.length;
  nestedFolder('bulk50', 5, 9, items, files, base); // 1 + 5 × 10 = 51 items
  nestedFolder('bulk200', 20, 9, items, files, base); // 1 + 20 × 10 = 201 items
  files[`${base}/index.json`] = JSON.stringify(items);
  return { files, baseItems, total: items.length, indexBytes: Buffer.byteLength(files[`${base}/index.json`]) };
}

const SCRIPT = `
const [rounds, indexKey, done] = arguments;
const { KnowledgeService, documentFolderService, invoke, counts } = window.__corvaneBench;
const timed = async (fn) => { const t = performance.now(); await fn(); return performance.now() - t; };
(async () => {
  const folder = '1700000000000_folder7';
  const out = { reference: [], create: [], rename: [], remove: [] };
  for (const k of Object.keys(counts)) delete counts[k];
  for (let r = 0; r < rounds; r++) {
    out.reference.push(await timed(async () => {
      const text = await invoke('load_data', { key: indexKey });
      await invoke('save_data', { key: indexKey, value: text });
    }));
    let item;
    out.create.push(await timed(async () => {
      item = await KnowledgeService.createDocument({ title: '基准文档 ' + r, content: '正文 ' + r, parent_id: folder });
    }));
    out.rename.push(await timed(() => KnowledgeService.renameDocument(item.id, '改名 ' + r)));
    out.remove.push(await timed(() => KnowledgeService.deleteDocument(item.id)));
  }
  const deletes = {};
  for (const id of ['bulk50', 'bulk200']) {
    for (const k of Object.keys(counts)) delete counts[k];
    const ms = await timed(() => documentFolderService.deleteFolder(id));
    deletes[id] = { ms, ...counts };
  }
  const left = JSON.parse(await invoke('load_data', { key: indexKey })).length;
  done({ out: [['reference', out.reference], ['create', out.create], ['rename', out.rename], ['delete', out.remove]], deletes, left });
})().catch((e) => done({ error: String(e && e.stack || e) }));
`;

const stats = (xs) => ({ min: +Math.min(...xs).toFixed(2), median: +median(xs).toFixed(2), max: +Math.max(...xs).toFixed(2) });

const code = await bundleForPage(path.join(here, 'entry.ts'));
const { files, baseItems, total, indexBytes } = seed();
const program = await startProgram({ binary: process.argv[2], name: 'bench-knowledge-ops', files });
let result;
try {
  await program.driver.manage().setTimeouts({ script: 600000 });
  await program.driver.executeScript(code);
  result = await program.driver.executeAsyncScript(SCRIPT, ROUNDS, `user_${DEVICE}/knowledge/index.json`);
  if (result.error) throw new Error(result.error);
} finally {
  try {
    await program.stop();
  } catch {
    // the temporary folders may outlive a racing web process; the figures are taken
  }
}

console.log(`knowledge base: ${baseItems} items + 252 for the folder deletes = ${total}; index.json ${Math.round(indexBytes / 1024)} KiB; ${ROUNDS} rounds`);
const ref = stats(result.out[0][1]);
const rows = [];
for (const [name, xs] of result.out) {
  const s = stats(xs);
  rows.push({ operation: name, ...s, 'median / reference': +(s.median / ref.median).toFixed(2) });
}
console.table(rows);
const d50 = result.deletes.bulk50;
const d200 = result.deletes.bulk200;
const calls = (d) => ({ indexReads: d.tableReads ?? 0, indexWrites: d.tableWrites ?? 0, deleteFolder: d.deleteFolder ?? 0,
  contentDeletes: d.rawDeletes ?? 0, otherRaw: (d.rawWrites ?? 0) + (d.rawReads ?? 0) });
const hostCalls = (d) => Object.values(calls(d)).reduce((a, b) => a + b, 0);
console.table([
  { folder: '51 items', ms: +d50.ms.toFixed(2), ...calls(d50) },
  { folder: '201 items', ms: +d200.ms.toFixed(2), ...calls(d200) },
]);
console.log(
  `create/rename/delete medians ${rows[1].median} / ${rows[2].median} / ${rows[3].median} ms (goal < 100 ms each); ` +
    `201 vs 51 items deleted: time ×${(d200.ms / d50.ms).toFixed(2)}, storage calls ${hostCalls(d200)} vs ${hostCalls(d50)}; ` +
    `${result.left} items left (expected ${baseItems})`,
);
