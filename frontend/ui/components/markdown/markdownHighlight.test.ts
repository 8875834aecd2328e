import { expect, it, vi } from 'vitest';

// Counts how often the highlighter is set up, which registers all its grammars.
const setUps = vi.hoisted(() => ({ count: 0 }));
vi.mock('rehype-highlight', async (importOriginal) => {
  const actual = await importOriginal<typeof import('rehype-highlight')>();
  return {
    default: (...args: Parameters<typeof actual.default>) => {
      setUps.count++;
      return actual.default(...args);
    },
  };
});

import { markdownTree } from './markdownPipeline';

const highlighted = (text: string) => JSON.stringify(markdownTree(text)).includes('hljs-keyword');

it('sets the highlighter up only for the first text with a code block, on either parse', () => {
  // The quicker parse and the full pipeline (a footnote), neither with a code block.
  markdownTree('文字 **粗体** `行内代码`\n\n- 项');
  markdownTree('脚注[^1]\n\n[^1]: 说明\n\n| a |\n| - |\n| `b` |');
  expect(setUps.count).toBe(0);

  expect(highlighted('脚注[^1]\n\n[^1]: 说明\n\n```python\ndef f():\n    return 1\n```')).toBe(true);
  expect(highlighted('## 代码\n\n```js\nconst x = 1;\n```')).toBe(true);
  expect(setUps.count).toBe(1);
});
