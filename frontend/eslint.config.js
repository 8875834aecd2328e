import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import reactHooks from 'eslint-plugin-react-hooks';
import prettier from 'eslint-config-prettier';
import globals from 'globals';

export default tseslint.config(
  { ignores: ['node_modules/', 'dist/'] },
  { linterOptions: { reportUnusedDisableDirectives: 'error' } },
  js.configs.recommended,
  tseslint.configs.recommended,
  reactHooks.configs.flat.recommended,
  {
    rules: {
      // A dependency left out of an effect is a stale read waiting to happen; one left out on
      // purpose says so beside the hook.
      'react-hooks/exhaustive-deps': 'error',
      // A leading underscore marks a parameter an interface or callback shape requires but this body ignores.
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
    },
  },
  // Tests reach into tool schemas, results and recorded requests that the code types as unknown;
  // a wrong guess there fails the assertion, not the program.
  {
    files: ['**/*.test.ts', '**/*.test.tsx', 'test-support/**', 'agent/testing/**'],
    rules: { '@typescript-eslint/no-explicit-any': 'off' },
  },
  // The plain-JS scripts (image generator, fake provider, tool configurations) run under Node.
  { files: ['**/*.js', '**/*.mjs', '**/*.cjs'], languageOptions: { globals: globals.node } },
  // Last, so formatting is Prettier's alone.
  prettier,
);
