// --scripted-dialogs=<file> answers the program's file dialogs from a file instead of the desktop's chooser.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startProgram } from '../harness.js';

let app;
const dir = mkdtempSync(path.join(tmpdir(), 'corvane-dialogs-'));
const answers = path.join(dir, 'answers.txt');
const picked = path.join(dir, '笔记.txt');

before(async () => {
  writeFileSync(picked, '第一行\n');
  writeFileSync(answers, `${picked}\n\n`);
  app = await startProgram({ name: 'dialogs', args: [`--scripted-dialogs=${answers}`] });
});

after(async () => {
  await app?.stop();
  rmSync(dir, { recursive: true, force: true });
});

test('open_document_dialog takes the scripted answers in order', async () => {
  const first = JSON.parse(await app.invoke('open_document_dialog'));
  assert.equal(first.content, '第一行\n');
  assert.equal(first.fileType, 'txt');
  assert.deepEqual(await app.invokeResult('open_document_dialog'), { ok: false, error: '用户取消选择' });
});
