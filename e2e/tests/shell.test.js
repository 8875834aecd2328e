// The shipped program: embedded page, command bridge, access rules, navigation and links.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { startProgram } from '../harness.js';

const OPEN_PATTERN = String.raw`^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+`;
let app;

before(async () => {
  app = await startProgram({ name: 'shell' });
});

after(async () => {
  if (!app) return;
  await app.screenshot('main-window');
  await app.stop();
});

test('the page comes from the embedded assets under our own secure origin', async () => {
  const page = await app.driver.executeAsyncScript(`
    const done = arguments[0];
    const script = document.querySelector('script[type="module"]');
    const head = (r) => ({ status: r.status, type: r.headers.get('content-type'), csp: r.headers.get('content-security-policy') });
    Promise.all([fetch('/index.html'), fetch('/'), fetch('/no-such-picture.png'), fetch(script.src)])
      .then(async ([index, slash, missing, bundle]) => done({
        href: location.href,
        title: document.title,
        lang: document.documentElement.lang,
        scriptSrc: script.getAttribute('src'),
        secure: window.isSecureContext,
        rendered: document.getElementById('root').childElementCount > 0,
        index: head(index), slash: head(slash), missing: head(missing), bundle: head(bundle),
        missingIsPage: (await missing.text()).includes('<div id="root">'),
      }))
      .catch((e) => done({ error: String(e) }));`);
  assert.equal(page.error, undefined);
  assert.equal(page.href, 'corvane://localhost/index.html');
  assert.equal(page.title, 'Corvane');
  assert.equal(page.lang, 'zh-CN');
  assert.match(page.scriptSrc, /^\/assets\/index-[0-9a-f]{8}\.js$/);
  assert.equal(page.secure, true);
  assert.equal(page.rendered, true, 'the script rendered into #root');
  for (const r of [page.index, page.slash, page.missing]) assert.deepEqual(r, { status: 200, type: 'text/html', csp: null });
  assert.equal(page.missingIsPage, true);
  assert.equal(page.bundle.type, 'text/javascript');
  // The web view keeps its own profile apart from the program's data directory.
  await app.driver.executeScript('localStorage.setItem("e2e", "kept");');
  assert.equal(existsSync(path.join(app.dataHome, 'com.corvane.app')), true);
});

test('save_data then load_data round-trip through the window and leave the file', async () => {
  const value = JSON.stringify([{ id: 'c1', title: '新对话 1' }]);
  assert.equal(await app.invoke('save_data', { key: 'user_e2e/chat/conversations', value }), null);
  assert.equal(await app.invoke('load_data', { key: 'user_e2e/chat/conversations' }), value);
  const file = path.join(app.dataDir, 'user_e2e', 'chat', 'conversations.json');
  assert.equal(readFileSync(file, 'utf8'), value);
  assert.equal(await app.invoke('load_data', { key: 'user_e2e/chat/none' }), null);
});

test('commands are refused or unknown with the exact texts', async () => {
  const cases = [
    ['plugin:window|start_dragging', {}, 'Command plugin:window|start_dragging not allowed by ACL'],
    ['plugin:window|maximize', { label: 'main' }, 'Command plugin:window|maximize not allowed by ACL'],
    ['plugin:shell|execute', {}, 'Command plugin:shell|execute not allowed by ACL'],
    ['plugin:app|bundle_type', {}, 'Command bundle_type not found'],
    ['Save_data', { key: 'k', value: 'v' }, 'Command Save_data not found'],
    ['save_data ', { key: 'k', value: 'v' }, 'Command save_data  not found'],
    ['save_data', { key: 'k' }, 'invalid args `value` for command `save_data`: command save_data missing required key value'],
    ['plugin:shell|open', { path: 'file:///etc/passwd' },
      `Scoped command argument at position 0 was found, but failed regex validation ${OPEN_PATTERN}`],
  ];
  for (const [cmd, args, text] of cases) {
    assert.deepEqual(await app.invokeResult(cmd, args), { ok: false, error: text }, cmd);
  }
  assert.equal(existsSync(path.join(app.dataDir, 'k.json')), false);
});

test('the app plugin answers the compiled-in identity', async () => {
  assert.equal(await app.invoke('plugin:app|name'), 'Corvane');
  assert.equal(await app.invoke('plugin:app|version'), '1.0.0');
  assert.equal(await app.invoke('plugin:app|identifier'), 'com.corvane.app');
});

test('a message that does not come from the internals script is refused', async () => {
  const answer = await app.driver.executeAsyncScript(`
    const done = arguments[0];
    window.webkit.messageHandlers.corvane
      .postMessage({ kind: 'invoke', cmd: 'save_data', args: { key: 'forged', value: 'x' } })
      .then((answer) => done({ answer }), (e) => done({ message: e.message }));`);
  // Answers travel as the reply's error text: a mark, 'V' for a refusal as a string, then the text.
  assert.deepEqual(answer, { message: '\u0001VCommand save_data not allowed by ACL' });
  assert.equal(existsSync(path.join(app.dataDir, 'forged.json')), false);
  // Odd shapes are answered, never fatal.
  const odd = await app.driver.executeAsyncScript(`
    const done = arguments[0];
    const post = (m) => window.webkit.messageHandlers.corvane.postMessage(m).then((a) => a, (e) => String(e));
    Promise.all([post(5), post({ kind: 7 }), post({ kind: 'drag', clicks: 'x' }), post({ kind: 'invoke', cmd: 3 })])
      .then(done);`);
  assert.equal(odd.length, 4);
  assert.equal(await app.invoke('plugin:app|name'), 'Corvane');
});

test('the page cannot leave its origin or open windows; _blank links go to the shell', async () => {
  const result = await app.driver.executeAsyncScript(`
    const done = arguments[0];
    const opened = window.open('https://example.com/', '_blank');
    const a = document.createElement('a');
    a.href = 'https://example.com/docs';
    a.target = '_blank';
    const img = document.createElement('img');
    a.appendChild(img);
    document.body.appendChild(a);
    let prevented = null;
    window.addEventListener('click', (e) => { prevented = e.defaultPrevented; }, { once: true });
    img.click();
    a.remove();
    location.href = 'https://example.com/';
    setTimeout(() => done({ opened: opened === null, prevented, href: location.href }), 700);`);
  assert.deepEqual(result, { opened: true, prevented: true, href: 'corvane://localhost/index.html' });
});

test('zoom stays at 100%', async () => {
  await app.driver.executeScript('document.body.style.zoom = "";');
  const ratio = await app.driver.executeScript('return window.devicePixelRatio * 1;');
  const { Key } = await import('selenium-webdriver');
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys('+').sendKeys('+').keyUp(Key.CONTROL).perform();
  assert.equal(await app.driver.executeScript('return window.devicePixelRatio * 1;'), ratio);
});

test('arguments and answers keep their JSON types and text through the bridge', async () => {
  const typed = [
    [{ key: 5 }, /^invalid args `key` for command `load_data`: invalid type: integer `5`, expected a string$/],
    [{ key: 1.5 }, /invalid type: floating point `1.5`, expected a string$/],
    [{ key: null }, /invalid type: null, expected a string$/],
    [{ key: undefined }, /missing required key key$/],
    [{ key: ['a'] }, /invalid type: sequence, expected a string$/],
  ];
  for (const [args, text] of typed) {
    const result = await app.invokeResult('load_data', args);
    assert.equal(result.ok, false, JSON.stringify(args));
    assert.match(result.error, text);
  }
  // A cyclic argument cannot become JSON: refused, and the host goes on.
  const cyclic = await app.driver.executeAsyncScript(`
    const done = arguments[0];
    const loop = {}; loop.self = loop;
    window.__CORVANE_INTERNALS__.invoke('save_data', { key: 'user_e2e/cyclic', value: 'v', extra: loop })
      .then(() => done('resolved'), (e) => done(e));`);
  assert.equal(cyclic, 'malformed message');
  assert.equal(existsSync(path.join(app.dataDir, 'user_e2e', 'cyclic.json')), false);
  // Long, non-ASCII, with characters JSON must escape: the same text comes back.
  const value = '中文😀 "quotes" \\ \n\t\u0001 end '.repeat(4000);
  await app.invoke('save_data', { key: 'user_e2e/long', value });
  assert.equal(await app.invoke('load_data', { key: 'user_e2e/long' }), value);
  assert.equal(readFileSync(path.join(app.dataDir, 'user_e2e', 'long.json'), 'utf8'), value);
  const keys = await app.invoke('get_all_keys');
  assert.ok(Array.isArray(keys) && keys.includes('user_e2e/long.json'), 'an array answer arrives as an array');
});
