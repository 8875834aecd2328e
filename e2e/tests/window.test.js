// The one window: its size and limits, and that closing it ends the program with status 0.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startProgram } from '../harness.js';

// The program runs behind a wrapper that records its exit status, since WebKitWebDriver is its parent.
const dir = mkdtempSync(path.join(tmpdir(), 'corvane-window-'));
const statusFile = path.join(dir, 'status');
const wrapper = path.join(dir, 'corvane-wrapper');
let app;

before(async () => {
  const real = path.resolve(process.env.CORVANE_BIN ?? new URL('../../build/corvane', import.meta.url).pathname);
  writeFileSync(wrapper, `#!/bin/sh\n"${real}" "$@"\necho $? > "${statusFile}"\n`);
  chmodSync(wrapper, 0o755);
  app = await startProgram({ binary: wrapper, name: 'window' });
});

after(async () => {
  await app?.stop();
  rmSync(dir, { recursive: true, force: true });
});

test('the window opens at 1000 × 700 and cannot be made smaller than 800 × 600', async () => {
  const win = app.driver.manage().window();
  const opened = await win.getRect();
  assert.deepEqual([opened.width, opened.height], [1000, 700]);
  assert.equal(await app.driver.getTitle(), 'Corvane');
  await win.setRect({ width: 500, height: 400 });
  const shrunk = await win.getRect();
  assert.ok(shrunk.width >= 800 && shrunk.height >= 600, `${shrunk.width} × ${shrunk.height}`);
  await win.setRect({ width: 1600, height: 1000 });
  const grown = await win.getRect();
  assert.ok(grown.width > 1000 && grown.height > 700, 'no upper limit');
});

test('plugin:window|close ends the process with status 0', async () => {
  await app.invokeResult('plugin:window|close', { label: 'main' }).catch(() => {});
  const status = () => (existsSync(statusFile) ? readFileSync(statusFile, 'utf8').trim() : '');
  const deadline = Date.now() + 10000;
  while (status() === '' && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  assert.equal(status(), '0');
});
