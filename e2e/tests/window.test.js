// The one window: its size and limits, and that closing it ends the program with status 0.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { windowRectWhen } from '../waitUntil.js';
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
  await win.setRect({ width: 1200, height: 760 });
  const grown = await win.getRect();
  assert.ok(grown.width > 1000 && grown.height > 700, 'no upper limit');
  await win.setRect({ width: 1000, height: 700 });
});

// Maximizing needs a window manager; scripts/test-e2e runs openbox and says so in CORVANE_E2E_WM.
const noWm = process.env.CORVANE_E2E_WM ? false : 'needs a window manager (CORVANE_E2E_WM)';

test('toggle_maximize and a double click in a drag region maximize and restore', { skip: noWm }, async () => {
  const rect = () => app.driver.manage().window().getRect();
  const settled = (predicate) => windowRectWhen(app.driver, predicate);
  const normal = await rect();
  await app.invoke('plugin:window|toggle_maximize', { label: 'main' });
  const maximized = await settled((r) => r.width > normal.width);
  assert.ok(maximized.width > normal.width && maximized.height > normal.height);
  await app.invoke('plugin:window|toggle_maximize', { label: 'main' });
  assert.equal((await settled((r) => r.width === normal.width)).width, normal.width);

  await app.driver.executeScript(`
    const strip = document.createElement('div');
    strip.id = 'e2e-strip';
    strip.setAttribute('data-corvane-drag', '');
    strip.style.cssText = 'position:fixed;left:0;top:0;width:100%;height:32px;z-index:99999;background:#ccd';
    const button = document.createElement('button');
    button.id = 'e2e-strip-button';
    button.setAttribute('data-corvane-drag', 'no-drag');
    button.textContent = 'x';
    strip.appendChild(button);
    document.body.appendChild(strip);`);
  await app.driver.actions().doubleClick(await app.driver.findElement(app.By.id('e2e-strip-button'))).perform();
  await new Promise((resolve) => setTimeout(resolve, 700));
  assert.equal((await rect()).width, normal.width, 'no-drag parts of a strip do not maximize');
  const strip = await app.driver.findElement(app.By.id('e2e-strip'));
  await app.driver.actions().doubleClick(strip).perform();
  assert.ok((await settled((r) => r.width > normal.width)).width > normal.width, 'double click maximizes');
  // Presses within the double-click time of the last ones count on (a third and fourth click).
  await new Promise((resolve) => setTimeout(resolve, 600));
  await app.driver.actions().doubleClick(strip).perform();
  assert.equal((await settled((r) => r.width === normal.width)).width, normal.width, 'and restores');
  await app.driver.executeScript('document.getElementById("e2e-strip").remove();');
});

test('plugin:window|close ends the process with status 0', async () => {
  await app.invokeResult('plugin:window|close', { label: 'main' }).catch(() => {});
  const status = () => (existsSync(statusFile) ? readFileSync(statusFile, 'utf8').trim() : '');
  const deadline = Date.now() + 10000;
  while (status() === '' && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  assert.equal(status(), '0');
});
