import { beforeEach, describe, expect, it, vi } from 'vitest';
import { FAKE_DATA_DIR, installFakeHost, type FakeHost } from '../../test-support/fakeHost';
import { storageProvider } from '../../data/storage/HostStorageProvider';
import { SkillConfigRepository } from './SkillConfigRepository';

let host: FakeHost;
let repo: SkillConfigRepository;
let dir: string;

const skillMd = (fm: string, body = 'Instructions') => `---\n${fm}\n---\n${body}`;

beforeEach(async () => {
  host = installFakeHost();
  repo = new SkillConfigRepository();
  dir = `user_${await storageProvider.getDeviceId()}/skills`;
});

describe('SkillConfigRepository', () => {
  it('lists skills in index order with their metadata, reading times as created and updated', async () => {
    expect(await repo.findAllSkills()).toEqual([]);
    host.write(`${dir}/index.json`, JSON.stringify({ version: '2.0.0', skills: ['b', 'gone', 'broken', 'a'] }));
    host.write(`${dir}/a/SKILL.md`, skillMd('name: Alpha\nauthor: me\nslug: ignored\nhomepage: h'));
    host.write(`${dir}/b/SKILL.md`, 'no front matter at all');
    host.write(`${dir}/broken/SKILL.md`, skillMd('name: [x'));
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const before = new Date().toISOString();
    const all = await repo.findAllSkills();
    expect(all.map((s) => s.id)).toEqual(['b', 'a']);
    expect(all[1]).toEqual({
      id: 'a',
      slug: 'a',
      name: 'Alpha',
      description: 'No description provided',
      version: '1.0.0',
      author: 'me',
      tags: [],
      tools: [],
      enabled: true,
      createdAt: all[1].updatedAt,
      updatedAt: expect.any(String),
    });
    expect(all[1].createdAt >= before).toBe(true);
    expect(all[0].name).toBe('Untitled Skill');
    expect(error.mock.calls.map((c) => c[0])).toEqual([
      expect.stringContaining('Failed to parse YAML frontmatter:'),
      expect.stringMatching(/\[SkillConfigRepository\] \[SkillConfigRepository\] Failed to find skill meta broken:$/),
    ]);
  });

  it('rebuilds the index from the folders holding a non-empty SKILL.md, in listing order, with the exact text', async () => {
    host.write(`${dir}/index.json`, JSON.stringify({ version: '1', skills: ['old'] }));
    host.write(`${dir}/zeta/SKILL.md`, skillMd('name: Z'));
    host.write(`${dir}/empty/SKILL.md`, '');
    host.write(`${dir}/nested/inner/SKILL.md`, skillMd('name: N'));
    host.write(`${dir}/alpha/SKILL.md`, skillMd('name: A'));
    host.folders.add(`${dir}/bare`);
    vi.spyOn(Date.prototype, 'toISOString').mockReturnValue('2026-01-02T03:04:05.678Z');
    expect(await repo.refreshIndex()).toEqual(['zeta', 'alpha']);
    expect(host.read(`${dir}/index.json`)).toBe(
      '{\n  "version": "2.0.0",\n  "skills": [\n    "zeta",\n    "alpha"\n  ],\n  "updatedAt": "2026-01-02T03:04:05.678Z"\n}',
    );
    expect(host.callsOf('list_directory')[0].args).toEqual({ path: `${FAKE_DATA_DIR}/${dir}` });

    // No skills folder at all: an index with an empty list.
    host.files.clear();
    host.folders.clear();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(await repo.refreshIndex()).toEqual([]);
    expect(host.read(`${dir}/index.json`)).toBe('{\n  "version": "2.0.0",\n  "skills": [],\n  "updatedAt": "2026-01-02T03:04:05.678Z"\n}');
  });

  it('reads the seven references in order, only for an indexed skill, leaving empty files out', async () => {
    host.write(`${dir}/index.json`, JSON.stringify({ version: '2.0.0', skills: ['s'] }));
    host.write(`${dir}/s/SKILL.md`, skillMd('name: S', '\n\nDo things.\n'));
    host.write(`${dir}/s/scaling.md`, 'scale');
    host.write(`${dir}/s/boundaries.md`, 'bounds');
    host.write(`${dir}/s/memory.md`, '');
    host.write(`${dir}/s/notes.md`, 'not a reference');
    const skill = await repo.findSkillBySlug('s');
    expect(skill?.instructions).toBe('Do things.');
    expect(Object.entries(skill!.references!)).toEqual([
      ['boundaries', 'bounds'],
      ['scaling', 'scale'],
    ]);
    host.write(`${dir}/x/SKILL.md`, skillMd('name: X'));
    expect(await repo.findSkillBySlug('x')).not.toHaveProperty('references');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(await repo.findSkillBySlug('missing')).toBeNull();
    expect(warn.mock.calls[0][0]).toMatch(/SKILL\.md not found for skill missing$/);
  });

  it('deletes the folder and its index entry; a folder already gone still leaves the index', async () => {
    host.write(`${dir}/index.json`, JSON.stringify({ version: '2.0.0', skills: ['a', 'b', 'a'], updatedAt: 'x' }));
    host.write(`${dir}/a/SKILL.md`, skillMd('name: A'));
    host.write(`${dir}/a/extra/file.txt`, 'x');
    host.write(`${dir}/b/SKILL.md`, skillMd('name: B'));
    await repo.deleteSkill('a');
    expect([...host.files.keys()].filter((k) => k.startsWith(`${dir}/a/`))).toEqual([]);
    expect(host.readJson<{ skills: string[] }>(`${dir}/index.json`)!.skills).toEqual(['b']);
    await repo.deleteSkill('gone');
    expect(host.readJson<{ skills: string[] }>(`${dir}/index.json`)!.skills).toEqual(['b']);
  });

  it('never touches a path outside one skill folder', async () => {
    host.write(`${dir}/index.json`, JSON.stringify({ version: '2.0.0', skills: ['..', 'a/b', '', 'ok'] }));
    host.write(`${dir}/ok/SKILL.md`, skillMd('name: OK'));
    host.write(`${dir}/SKILL.md`, skillMd('name: Parent'));
    host.write(`${dir}/a/b/SKILL.md`, skillMd('name: Nested'));
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect((await repo.findAllSkills()).map((s) => s.slug)).toEqual(['ok']);
    for (const bad of ['', '.', '..', '../x', 'a/b', 'a\\b', 'a\0b']) {
      expect(await repo.findSkillBySlug(bad)).toBeNull();
      await expect(repo.deleteSkill(bad)).rejects.toThrow(/Invalid skill folder name/);
    }
    expect(host.callsOf('delete_folder')).toEqual([]);
    expect(host.read(`${dir}/SKILL.md`)).toBeDefined();
  });

  it('saves a skill as SKILL.md, its references and an index entry; toggling rewrites it', async () => {
    await repo.saveSkill({
      meta: {
        id: 'w',
        slug: 'w',
        name: '写作',
        description: 'd',
        version: '1.0.0',
        tags: ['t'],
        tools: [],
        enabled: true,
        createdAt: '',
        updatedAt: '',
      },
      instructions: 'Write.',
      references: { setup: 'Set up.' },
    });
    expect(host.read(`${dir}/w/SKILL.md`)).toBe(
      '---\nname: "写作"\nslug: "w"\nversion: "1.0.0"\ndescription: "d"\ntags:\n  - "t"\ntools: []\n---\n\nWrite.',
    );
    expect(host.read(`${dir}/w/setup.md`)).toBe('Set up.');
    expect(host.readJson<{ skills: string[] }>(`${dir}/index.json`)!.skills).toEqual(['w']);
    expect(await repo.toggleSkillEnabled('w', false)).toBe(true);
    expect(await repo.toggleSkillEnabled('nope', false)).toBe(false);
    // The flag has no place on disk: the next reading reports the skill enabled.
    expect((await repo.findSkillMetaBySlug('w'))?.enabled).toBe(true);
    expect(host.readJson<{ skills: string[] }>(`${dir}/index.json`)!.skills).toEqual(['w']);
  });
});
