// Bundles a bench entry (front-end code under test) into one script to run in the real program's
// page, and the median the page benches quote.
import { createRequire } from 'node:module';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const frontend = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../frontend');

/** The entry file bundled as one IIFE script, as text. */
export async function bundleForPage(entry) {
  const vitePath = createRequire(path.join(frontend, 'package.json')).resolve('vite');
  const { build } = await import(pathToFileURL(vitePath).href);
  const outDir = mkdtempSync(path.join(tmpdir(), 'corvane-bench-'));
  await build({
    configFile: false,
    root: frontend,
    logLevel: 'warn',
    build: {
      outDir,
      emptyOutDir: true,
      minify: false,
      lib: { entry, formats: ['iife'], name: 'CorvaneBench', fileName: () => 'bench.js' },
    },
  });
  const code = readFileSync(path.join(outDir, 'bench.js'), 'utf8');
  rmSync(outDir, { recursive: true, force: true });
  return code;
}

export function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}
