/// <reference types="vitest/config" />
import { createHash } from 'node:crypto';
import { fileURLToPath } from 'node:url';
import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';

// The host embeds the page, its entry script, the parts that script loads later and the public images:
// styles travel inside the entry script, which is named after the first 8 hex digits of its content's
// SHA-256; the parts that import from it are told its new name.
function singleScriptBundle(): Plugin {
  return {
    name: 'corvane-single-script',
    apply: 'build',
    enforce: 'post',
    generateBundle: {
      order: 'post',
      handler(_options, bundle) {
        const css: string[] = [];
        for (const [name, item] of Object.entries(bundle)) {
          if (item.type === 'asset' && name.endsWith('.css')) {
            css.push(typeof item.source === 'string' ? item.source : Buffer.from(item.source).toString('utf8'));
            delete bundle[name];
          }
        }
        const entries = Object.values(bundle).filter((item) => item.type === 'chunk' && item.isEntry);
        if (entries.length !== 1 || entries[0].type !== 'chunk') {
          this.error(`expected one entry chunk, found ${entries.length}`);
        }
        const chunk = entries[0];
        // The first screen shows no formatted text: the Markdown pipeline and the highlighter, half the
        // page's code, must not be parsed before it is drawn.
        const formatting = chunk.moduleIds.find((id) => /node_modules\/(highlight\.js|micromark|markdown-it|react-markdown)\//.test(id));
        if (formatting) this.error(`the entry script holds the Markdown pipeline (${formatting}); import it where formatted text is shown`);
        if (css.length > 0) {
          const inject =
            `(()=>{const s=document.createElement("style");s.textContent=${JSON.stringify(css.join('\n'))};` +
            `document.head.appendChild(s);})();\n`;
          chunk.code = inject + chunk.code;
        }
        const oldName = chunk.fileName;
        const code = chunk.code;
        const hash = createHash('sha256').update(code).digest('hex').slice(0, 8);
        const newName = `assets/index-${hash}.js`;
        delete bundle[oldName];
        this.emitFile({ type: 'asset', fileName: newName, source: code });
        const oldBase = `./${oldName.slice(oldName.lastIndexOf('/') + 1)}`;
        const newBase = `./${newName.slice(newName.lastIndexOf('/') + 1)}`;
        for (const item of Object.values(bundle)) {
          if (item.type === 'chunk' && item.imports.includes(oldName)) {
            item.code = item.code.split(`"${oldBase}"`).join(`"${newBase}"`);
          }
        }
        const html = bundle['index.html'];
        if (html && html.type === 'asset') {
          const text = typeof html.source === 'string' ? html.source : Buffer.from(html.source).toString('utf8');
          html.source = text
            .split(`/${oldName}`)
            .join(`/${newName}`)
            .replace(/\s*<link rel="stylesheet"[^>]*>/g, '')
            .replace(/\s*<link rel="modulepreload"[^>]*>/g, '');
        }
      },
    },
  };
}

// A worker has no document: packages that build on one in browsers get their worker build.
function workerBuilds(): Plugin {
  return {
    name: 'corvane-worker-builds',
    enforce: 'pre',
    resolveId(source) {
      if (source === 'decode-named-character-reference') {
        return fileURLToPath(new URL('./node_modules/decode-named-character-reference/index.js', import.meta.url));
      }
      return null;
    },
  };
}

export default defineConfig({
  plugins: [react(), singleScriptBundle()],
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    sourcemap: false,
    rolldownOptions: {
      output: {
        // Pages and engines that the first screen does not show are parts of their own, loaded on first use.
        entryFileNames: 'assets/index.js',
        chunkFileNames: 'assets/[name]-[hash].js',
      },
    },
  },
  // The Markdown worker is one module script of its own beside the page's bundle.
  worker: {
    format: 'es',
    plugins: () => [workerBuilds()],
    rolldownOptions: { output: { codeSplitting: false } },
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['./test-support/setup.ts'],
    include: ['**/*.test.ts', '**/*.test.tsx'],
    exclude: ['node_modules/**', 'dist/**'],
    restoreMocks: true,
    // UI tests render whole pages in jsdom; on a loaded machine 5 s is too tight to tell slow from stuck.
    testTimeout: 20_000,
  },
});
