import { afterEach, describe, expect, it, vi } from 'vitest';
import { generateSkillMd, parseSkillMd, slugify } from './SkillParser';

afterEach(() => vi.restoreAllMocks());

const DEFAULTS = { name: 'Untitled Skill', version: '1.0.0', description: 'No description provided', tags: [], tools: [] };

describe('parseSkillMd', () => {
  const cases: Array<[string, string, Record<string, unknown>, string]> = [
    ['only a name', '---\nname: Review\n---\nDo it.', { ...DEFAULTS, name: 'Review' }, 'Do it.'],
    [
      'every field, values keep their YAML type',
      '---\nname: R\nversion: 2\ndescription: d\nauthor: me\ntags: []\ntools: [a, b]\nhomepage: h\nmetadata: {k: 1}\nother: x\n---\nB',
      { name: 'R', version: 2, description: 'd', author: 'me', tags: [], tools: ['a', 'b'], homepage: 'h', metadata: { k: 1 } },
      'B',
    ],
    ['quoted version stays text, unquoted 1.0 is a number', '---\nversion: "1.0"\n---\nx', { ...DEFAULTS, version: '1.0' }, 'x'],
    ['falsy values count as missing', '---\nname: ""\nversion: 0\ndescription: false\ntags: null\n---\nx', DEFAULTS, 'x'],
    [
      'CR LF line ends',
      '---\r\nname: Win\r\ndescription: d\r\n---\r\n\r\nBody\r\n',
      { ...DEFAULTS, name: 'Win', description: 'd' },
      'Body',
    ],
    ['a list front matter has no keys', '---\n- a\n- b\n---\nx', DEFAULTS, 'x'],
    [
      'body loses its surrounding blank lines only',
      '---\nname: n\n---\n\n\n# T\n\n  inner\n\n\n',
      { ...DEFAULTS, name: 'n' },
      '# T\n\n  inner',
    ],
  ];
  for (const [label, text, fields, body] of cases) {
    it(label, () => {
      const parsed = parseSkillMd(text);
      expect(parsed.frontmatter).toMatchObject(fields);
      expect(parsed.frontmatter.slug).toMatch(/^skill_\d+$/);
      expect(parsed.body).toBe(body);
    });
  }

  it('answers keys in the table order, author between description and tags', () => {
    const { frontmatter } = parseSkillMd('---\ntools: [t]\nauthor: a\nname: n\nslug: s\n---\nx');
    expect(Object.keys(frontmatter)).toEqual(['name', 'slug', 'version', 'description', 'author', 'tags', 'tools']);
    expect(frontmatter.slug).toBe('s');
  });

  it('the slug for a missing one is made afresh at each reading', () => {
    const now = vi.spyOn(Date, 'now').mockReturnValue(111);
    expect(parseSkillMd('---\nname: n\n---\nx').frontmatter.slug).toBe('skill_111');
    now.mockReturnValue(222);
    expect(parseSkillMd('---\nname: n\n---\nx').frontmatter.slug).toBe('skill_222');
  });

  const plain: Array<[string, string, string]> = [
    ['a byte-order mark before the opening line', '\uFEFF---\nname: n\n---\nbody\n', '---\nname: n\n---\nbody'],
    ['an empty line before the opening line', '\n---\nname: n\n---\nbody', '---\nname: n\n---\nbody'],
    ['two delimiter lines in a row', '---\n---\nbody', '---\n---\nbody'],
    ['a closing line without a line break after it', '---\nname: n\n---', '---\nname: n\n---'],
    ['a four-hyphen line does not close', '---\nname: n\n----\nbody', '---\nname: n\n----\nbody'],
    ['a closing line with text after the hyphens', '---\nname: n\n--- x\nbody', '---\nname: n\n--- x\nbody'],
  ];
  for (const [label, text, body] of plain) {
    it(`no front matter: ${label}`, () => {
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
      const parsed = parseSkillMd(text);
      expect(parsed.frontmatter).toEqual({
        name: 'Untitled Skill',
        slug: expect.stringMatching(/^skill_\d+$/),
        version: '1.0.0',
        description: 'No description provided',
      });
      expect(parsed.body).toBe(body);
      expect(warn.mock.calls[0][0]).toMatch(
        /\[WARN\] \[SkillParser\] \[SkillParser\] No YAML frontmatter found, treating as plain content$/,
      );
    });
  }

  const broken: Array<[string, string]> = [
    ['an empty front matter', '---\n\n---\ntext'],
    ['a comment-only front matter', '---\n# nothing\n---\ntext'],
    ['a plain null', '---\nnull\n---\ntext'],
    ['a duplicate key', '---\nname: a\nname: b\n---\ntext'],
    ['invalid YAML', '---\nname: [unclosed\n---\ntext'],
  ];
  for (const [label, text] of broken) {
    it(`fails on ${label}`, () => {
      const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
      expect(() => parseSkillMd(text)).toThrow(/^Invalid YAML frontmatter: .+/);
      expect(error.mock.calls[0][0]).toMatch(/\[SkillParser\] \[SkillParser\] Failed to parse YAML frontmatter:$/);
    });
  }
});

describe('generateSkillMd', () => {
  it('writes the exact text: plain keys, double-quoted texts, block lists, [] for an empty list', () => {
    const text = generateSkillMd(
      { name: 'Code Review', slug: 'code-review', version: '1.0.0', description: 'Reviews "code"', tags: ['审查'], tools: [] },
      '# Steps',
    );
    expect(text.split('\n')).toEqual([
      '---',
      'name: "Code Review"',
      'slug: "code-review"',
      'version: "1.0.0"',
      'description: "Reviews \\"code\\""',
      'tags:',
      '  - "审查"',
      'tools: []',
      '---',
      '',
      '# Steps',
    ]);
  });

  it('leaves absent keys out, keeps numbers plain, and reads back what it wrote', () => {
    const fm = {
      name: 'N',
      slug: 's',
      version: 2 as unknown as string,
      description: 'x'.repeat(120),
      author: undefined,
      tags: [],
      tools: ['a'],
    };
    const text = generateSkillMd(fm, 'body\n');
    expect(text).not.toContain('author');
    expect(text).toContain('\nversion: 2\n');
    expect(text.endsWith('---\n\nbody\n')).toBe(true);
    const back = parseSkillMd(text);
    expect(back.frontmatter).toEqual({ name: 'N', slug: 's', version: 2, description: 'x'.repeat(120), tags: [], tools: ['a'] });
    expect(back.body).toBe('body');
  });

  it('fails with its own prefix when the writer fails', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const cyclic: Record<string, unknown> = { name: 'n' };
    cyclic.metadata = {
      toJSON: () => {
        throw new Error('boom');
      },
    };
    expect(() => generateSkillMd(cyclic as never, 'b')).toThrow(/^Failed to generate SKILL\.md: /);
  });
});

describe('slugify', () => {
  it.each([
    ['Code Review', 'code-review'],
    ['--Document   Writing--', 'document-writing'],
    ['a---b  - c', 'a-b-c'],
    ['代码审查', ''],
    ['Résumé Tool 2', 'rsum-tool-2'],
    ['\tTabs\nand lines ', 'tabs-and-lines'],
  ])('%j gives %j', (text, slug) => {
    expect(slugify(text)).toBe(slug);
  });
});
