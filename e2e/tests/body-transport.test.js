// Large text values cross as the body of a request on the program's own scheme: the same files and the
// same answers as through the script channel.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSync, mkdtempSync, openSync, readFileSync, readSync, rmSync, truncateSync, writeSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startProgram } from '../harness.js';

let app;
before(async () => {
  app = await startProgram({ name: 'body-transport' });
});
after(async () => {
  await app?.screenshot();
  await app?.stop();
});

// Built the same way in the page and here: well above the 64 KiB threshold, with CJK, an emoji (a
// surrogate pair), NUL, CR LF and quotes.
const MAKE = `(n) => { let s = ''; for (let i = 0; s.length < n; i++) s += '第' + i + '条 中文😀\\u0000"\\\\\\r\\n'; return s; }`;
const make = eval(MAKE);

// Runs `cmd` through both transports in the page: the body route and the script message.
function bothRoutes(cmd, args, name, valueLength) {
  return app.driver.executeAsyncScript(
    `const [cmd, args, name, n, done] = arguments;
     const I = window.__CORVANE_INTERNALS__;
     if (n) args[name] = (${MAKE})(n);
     const settle = (p) => p.then((value) => ({ ok: true, value: value === undefined ? null : value }),
                                  (error) => ({ ok: false, error: typeof error === 'string' ? error : String(error) }));
     (async () => ({ body: await settle(I.invokeBody(cmd, { ...args }, name)), script: await settle(I.invoke(cmd, { ...args })) }))()
       .then(done, (e) => done({ failed: String(e) }));`,
    cmd,
    args,
    name,
    valueLength,
  );
}

test('a large non-ASCII value saves and loads byte-exact through the body route', async () => {
  const key = 'user_t/notes/大文件';
  const saved = await app.driver.executeAsyncScript(
    `const [key, done] = arguments;
     const I = window.__CORVANE_INTERNALS__;
     const value = (${MAKE})(300000);
     I.invokeBody('save_data', { key, value }, 'value')
       .then(async (answer) => done({ answer, same: (await I.invoke('load_data', { key })) === value }),
             (error) => done({ error: String(error) }));`,
    key,
  );
  assert.deepEqual(saved, { answer: null, same: true });
  assert.equal(readFileSync(path.join(app.dataDir, 'user_t/notes/大文件.json'), 'utf8'), make(300000));
});

test('the body route answers as the script channel does', async () => {
  const cases = [
    ['a key outside the data folder', 'save_data', { key: '../escape' }, 'value', 70000],
    ['a missing key', 'save_data', {}, 'value', 70000],
    ['a key of the wrong type', 'save_data', { key: 5 }, 'value', 10],
  ];
  for (const [what, cmd, args, name, n] of cases) {
    const { body, script, failed } = await bothRoutes(cmd, args, name, n);
    assert.equal(failed, undefined, what);
    assert.equal(body.ok, false, what);
    assert.deepEqual(body, script, what);
  }
  // A lone surrogate cannot be sent as UTF-8: the body holds U+FFFD in its place, nothing is cut off.
  await app.driver.executeAsyncScript(
    `const done = arguments[0];
     window.__CORVANE_INTERNALS__.invokeBody('save_data', { key: 'user_t/lone', value: 'a\\ud800b'.repeat(30000) }, 'value').then(done, done);`,
  );
  assert.equal(readFileSync(path.join(app.dataDir, 'user_t/lone.json'), 'utf8'), 'a\ufffdb'.repeat(30000));
  // The script channel does the same (it used to store only the text before the surrogate).
  await app.driver.executeAsyncScript(
    `const done = arguments[0];
     window.__CORVANE_INTERNALS__.invoke('save_data', { key: 'user_t/lone-small', value: 'a' + String.fromCharCode(0xd800) + 'b' + String.fromCharCode(0xdfff) }).then(done, done);`,
  );
  assert.equal(readFileSync(path.join(app.dataDir, 'user_t/lone-small.json'), 'utf8'), 'a\ufffdb\ufffd');
});

test('a request without the bridge token or for another command is refused', async () => {
  const answers = await app.driver.executeAsyncScript(
    `const done = arguments[0];
     const post = (cmd, headers) => fetch('/.corvane/invoke/' + cmd, { method: 'POST', body: 'x', headers })
       .then(async (r) => r.headers.get('X-Corvane-Outcome') + ' ' + (await r.text()));
     const args = encodeURIComponent(JSON.stringify({ key: 'user_t/forged' }));
     Promise.all([post('save_data', { 'X-Corvane-Args': args }), post('save_data', { 'X-Corvane-Args': args, 'X-Corvane-Token': 'guess' })])
       .then(async (forged) => done({ forged, other: await window.__CORVANE_INTERNALS__.invokeBody('load_data', { key: 'k', value: 'x' }, 'value').catch(String) }),
             (e) => done({ failed: String(e) }));`,
  );
  assert.deepEqual(answers, {
    forged: ['error "Command save_data not allowed by ACL"', 'error "Command save_data not allowed by ACL"'],
    other: 'Command load_data not found',
  });
  assert.equal((await app.invokeResult('load_data', { key: 'user_t/forged' })).value, null);
});

// read_local_file answers as a response body, the way the front-end asks for it: a file whose answer is
// at the limit (256 MiB) arrives whole, and the host gives its memory back; a larger one is refused
// before it is read.
test('a file at the read limit answers through the body route, a larger one is refused', async () => {
  const LIMIT = 256 * 1024 * 1024;
  const dir = mkdtempSync(path.join(os.tmpdir(), 'corvane-e2e-read-'));
  const memory = () => {
    const status = readFileSync(`/proc/${app.pid()}/status`, 'utf8');
    const kib = (k) => Number(status.match(new RegExp(`${k}:\\s+(\\d+)`))[1]);
    return { peakMiB: Math.round(kib('VmHWM') / 1024), nowMiB: Math.round(kib('VmRSS') / 1024) };
  };
  const read = (file) =>
    app.driver.executeAsyncScript(
      `const [path, done] = arguments;
       window.__CORVANE_INTERNALS__.invokeBody('read_local_file', { path }, '').then(
         (text) => done({ length: text.length, head: text.slice(0, 9), tail: text.slice(-9) }),
         (error) => done({ error: String(error) }));`,
      file,
    );
  try {
    await app.driver.manage().setTimeouts({ script: 240000 });
    const atLimit = path.join(dir, 'at-limit.txt');
    const fd = openSync(atLimit, 'w');
    const block = Buffer.alloc(1 << 20, 'abcdefghi');
    for (let left = LIMIT - 2; left > 0; left -= block.length) writeSync(fd, block, 0, Math.min(left, block.length));
    closeSync(fd);
    const before = memory();
    const tail = Buffer.alloc(9);
    const check = openSync(atLimit, 'r');
    readSync(check, tail, 0, 9, LIMIT - 2 - 9);
    closeSync(check);
    assert.deepEqual(await read(atLimit), { length: LIMIT - 2, head: 'abcdefghi', tail: tail.toString('latin1') });
    const after = memory();
    console.log(`read_local_file of ${LIMIT - 2} bytes: host before ${JSON.stringify(before)}, after ${JSON.stringify(after)}`);
    // AddressSanitizer's allocator keeps what was freed: the sanitized run leaves this check out.
    if (!process.env.CORVANE_E2E_SANITIZED) assert.ok(after.nowMiB - before.nowMiB < 128, `the host kept ${after.nowMiB - before.nowMiB} MiB`);

    const above = path.join(dir, 'above.txt');
    closeSync(openSync(above, 'w'));
    truncateSync(above, LIMIT + 1);
    assert.deepEqual(await read(above), { error: `读取文件失败: 文件大小 ${LIMIT + 1} 字节，超过可读取的上限 ${LIMIT} 字节（256 MiB）` });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
