// The avatar in the real window: a picture picked through the file dialog is cropped and kept as a PNG data URL.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { artifactsDir, startProgram } from '../harness.js';
import { waitUntil } from '../waitUntil.js';
import { encodePng } from '../../frontend/tools/png.mjs';

/** A w × h RGB picture: left half red, right half blue. */
function png(w, h) {
  const pixels = Buffer.alloc(w * h * 3);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) pixels.set(x < w / 2 ? [220, 30, 30] : [30, 30, 220], (y * w + x) * 3);
  }
  return encodePng(w, h, 3, pixels);
}

test('pick, crop and keep the avatar', async () => {
  const dir = mkdtempSync(path.join(tmpdir(), 'corvane-avatar-'));
  const picture = path.join(dir, 'me.png');
  writeFileSync(picture, png(600, 400));
  const answers = path.join(dir, 'answers');
  writeFileSync(answers, `${picture}\n`);
  const p = await startProgram({ name: 'ui-avatar', args: [`--scripted-dialogs=${answers}`] });
  const { driver } = p;
  try {
    const selector = await p.waitFor(By.css('[data-testid="avatar-selector"]'));
    await driver.executeScript('arguments[0].click()', selector);
    await p.waitFor(By.xpath('//*[normalize-space(.)="裁剪头像"]'));
    const confirm = await driver.findElement(By.xpath('//button[normalize-space(.)="确认"]'));
    await waitUntil('picture loaded', () => confirm.isEnabled());
    // 600 × 400 covers the 300-px square at 0.75, so it opens at 100 %.
    assert.equal(await driver.findElement(By.css('[data-testid="cropper-scale"]')).getAttribute('textContent'), '100%');
    await new Promise((r) => setTimeout(r, 1000));
    await p.screenshot('ui-avatar-cropper');
    await confirm.click();

    const stored = await waitUntil('stored avatar', () => {
      const device = readdirSync(p.dataDir).find((n) => n.startsWith('user_'));
      const file = device && path.join(p.dataDir, device, 'avatar.png');
      return file && existsSync(file) ? readFileSync(file, 'utf8') : null;
    });
    assert.match(stored, /^data:image\/png;base64,/);
    const bytes = Buffer.from(stored.slice(stored.indexOf(',') + 1), 'base64');
    assert.deepEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], [400, 400]);
    writeFileSync(path.join(artifactsDir, 'ui-avatar-stored.png'), bytes);
    // The tool strip shows the new picture at once, and the cropper is gone.
    await waitUntil('avatar shown', async () =>
      (await driver.findElements(By.css('[data-testid="toolbar"] img[alt="User avatar"]'))).length === 1,
    );
    assert.equal((await driver.findElements(By.xpath('//*[normalize-space(.)="裁剪头像"]'))).length, 0);
    await new Promise((r) => setTimeout(r, 1000));
    await p.screenshot('ui-avatar');
  } finally {
    await p.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});
