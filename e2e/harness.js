// Starts the real program under WebKitWebDriver with fresh XDG folders and lets a test talk to its page.
import { spawn } from 'node:child_process';
import {
  createWriteStream, mkdirSync, mkdtempSync, rmSync, writeFileSync, chmodSync, existsSync, readdirSync, readFileSync,
  readlinkSync, realpathSync,
} from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Builder, until, By } from 'selenium-webdriver';

const here = path.dirname(fileURLToPath(import.meta.url));
export const artifactsDir = path.join(here, 'artifacts');

// A host command's rejection; `value` is what the page's promise was rejected with (a string for our commands).
export class HostRejection extends Error {
  constructor(command, value) {
    super(`${command} rejected: ${typeof value === 'string' ? value : JSON.stringify(value)}`);
    this.value = value;
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForDriver(port, child, deadline) {
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with status ${child.exitCode}`);
    try {
      const res = await fetch(`http://127.0.0.1:${port}/status`);
      if (res.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('WebKitWebDriver did not start');
}

function defaultBinary(kind) {
  const fromEnv = kind === 'bench' ? process.env.CORVANE_BENCH_BIN : process.env.CORVANE_BIN;
  if (fromEnv) return path.resolve(fromEnv);
  return path.resolve(here, '..', kind === 'bench' ? 'build-bench' : 'build', 'corvane');
}

/**
 * Starts the program and waits until its page is ready.
 *   binary: path of the program (default $CORVANE_BIN, or $CORVANE_BENCH_BIN with kind 'bench')
 *   args:   extra command-line arguments after --automation
 *   name:   names the log and screenshots in e2e/artifacts/
 *   files:  { 'relative/path': 'content' } written below the fresh XDG_DATA_HOME before the start
 *   root:   a folder holding the XDG folders of an earlier start, to start again on the same data; it is kept by stop()
 */
export async function startProgram({ binary, kind = 'shipped', args = [], name = 'program', files = {}, root: reuse } = {}) {
  const bin = binary ?? defaultBinary(kind);
  if (!existsSync(bin)) throw new Error(`program not found: ${bin} (set CORVANE_BIN or build it)`);
  mkdirSync(artifactsDir, { recursive: true });

  const root = reuse ?? mkdtempSync(path.join(tmpdir(), 'corvane-e2e-'));
  const xdg = {
    XDG_DATA_HOME: path.join(root, 'data'),
    XDG_CONFIG_HOME: path.join(root, 'config'),
    XDG_CACHE_HOME: path.join(root, 'cache'),
    XDG_RUNTIME_DIR: path.join(root, 'runtime'),
  };
  for (const dir of Object.values(xdg)) mkdirSync(dir, { recursive: true });
  chmodSync(xdg.XDG_RUNTIME_DIR, 0o700);
  for (const [rel, content] of Object.entries(files)) {
    const file = path.join(xdg.XDG_DATA_HOME, rel);
    mkdirSync(path.dirname(file), { recursive: true });
    writeFileSync(file, content);
  }

  // WebKitWebDriver starts the program itself and hands it this environment.
  // Appended to, so the starts of one `root` share one log.
  const log = createWriteStream(path.join(artifactsDir, `${name}.log`), { flags: reuse ? 'a' : 'w' });
  const spawnDriver = (port) => {
    const child = spawn('WebKitWebDriver', [`--port=${port}`], {
      // No accessibility bus (it would outlive the program), no shader cache written while we clean up.
      env: { ...process.env, ...xdg, NO_AT_BRIDGE: '1', MESA_SHADER_CACHE_DISABLE: 'true' },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    child.stdout.pipe(log, { end: false });
    child.stderr.pipe(log, { end: false });
    return child;
  };
  let port = await freePort();
  let driverProcess = spawnDriver(port);

  let driver;
  const stop = async () => {
    try {
      if (driver) await driver.quit();
    } catch {
      // the window may already be gone
    }
    if (driverProcess.exitCode === null) {
      const exited = new Promise((resolve) => driverProcess.once('exit', resolve));
      driverProcess.kill('SIGTERM');
      await Promise.race([exited, new Promise((resolve) => setTimeout(resolve, 5000))]);
    }
    log.end();
    if (!process.env.CORVANE_E2E_KEEP && !reuse) {
      try {
        rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
      } catch (err) {
        // a helper process of the web view may still be writing its cache
        console.warn(`could not remove ${root}: ${err.message}`);
      }
    }
  };

  try {
    // Another process may take the free port before the driver binds it: then try another one.
    for (let attempt = 1; ; attempt++) {
      try {
        await waitForDriver(port, driverProcess, Date.now() + 15000);
        break;
      } catch (err) {
        if (driverProcess.exitCode === null || attempt === 3) throw err;
        port = await freePort();
        driverProcess = spawnDriver(port);
      }
    }
    driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName: 'Corvane',
        'webkitgtk:browserOptions': { binary: bin, args: ['--automation', ...args] },
      })
      .build();
    await driver.manage().setTimeouts({ script: 60000 });
    // The session can answer before the page has run: wait for the internals object and a loaded document.
    await driver.wait(
      () =>
        driver.executeScript(
          'return document.readyState === "complete" && typeof window.__CORVANE_INTERNALS__ === "object";',
        ),
      20000,
      'the page did not load',
    );
  } catch (err) {
    await stop();
    throw err;
  }

  // Answers {ok: true, value} or {ok: false, error} exactly as the page's promise settled.
  const invokeResult = (cmd, cmdArgs = {}) =>
    driver.executeAsyncScript(
      `const [cmd, args, done] = arguments;
       window.__CORVANE_INTERNALS__.invoke(cmd, args).then(
         (value) => done({ ok: true, value: value === undefined ? null : value }),
         (error) => done({ ok: false, error: typeof error === 'string' ? error : String(error) }));`,
      cmd,
      cmdArgs,
    );

  const invoke = async (cmd, cmdArgs = {}) => {
    const result = await invokeResult(cmd, cmdArgs);
    if (!result.ok) throw new HostRejection(cmd, result.error);
    return result.value;
  };

  const screenshot = async (label = name) => {
    const file = path.join(artifactsDir, `${label}.png`);
    writeFileSync(file, await driver.takeScreenshot(), 'base64');
    return file;
  };

  // The program's process id: the child of WebKitWebDriver that runs `bin`.
  const exe = realpathSync(bin);
  const pid = () => {
    for (const task of readdirSync(`/proc/${driverProcess.pid}/task`)) {
      const children = readFileSync(`/proc/${driverProcess.pid}/task/${task}/children`, 'utf8').trim();
      for (const child of children ? children.split(' ').map(Number) : []) {
        try {
          if (readlinkSync(`/proc/${child}/exe`) === exe) return child;
        } catch {
          // gone already
        }
      }
    }
    return undefined;
  };

  return {
    driver,
    pid,
    invoke,
    invokeResult,
    screenshot,
    stop,
    dataHome: xdg.XDG_DATA_HOME,
    // The program's data directory, where the storage commands write.
    dataDir: path.join(xdg.XDG_DATA_HOME, 'corvane'),
    xdg,
    waitFor: (locator, timeout = 10000) => driver.wait(until.elementLocated(locator), timeout),
    By,
  };
}
