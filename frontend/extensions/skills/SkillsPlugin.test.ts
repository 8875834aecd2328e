import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../../test-support/fakeHost';
import { storageProvider } from '../../data/storage/HostStorageProvider';
import { createRunPlugins, loadEnabledSkills } from '../../app/runPlugins';
import { getSkillsManager, resetSkillsManagerForTests } from './SkillsManager';
import { SkillsPlugin } from './SkillsPlugin';

let host: FakeHost;
let dir: string;
const ctx = { userId: 'u', requestId: 'r', timestamp: 0 };

function install(skills: Record<string, string>, extra: Record<string, string> = {}) {
  host.write(`${dir}/index.json`, JSON.stringify({ version: '2.0.0', skills: Object.keys(skills), updatedAt: '' }));
  for (const [folder, text] of Object.entries(skills)) host.write(`${dir}/${folder}/SKILL.md`, text);
  for (const [file, text] of Object.entries(extra)) host.write(`${dir}/${file}`, text);
}

const REVIEW =
  '---\nname: Code Review\ndescription: Reviews code\nversion: 2\ntags: [qa]\ntools: [read]\n---\n\n# Review\nRead the diff.\n';

beforeEach(async () => {
  host = installFakeHost();
  dir = `user_${await storageProvider.getDeviceId()}/skills`;
  resetSkillsManagerForTests();
});

describe('skills tools', () => {
  it('with nothing installed: an empty list and a not-found answer with no names', async () => {
    const plugin = new SkillsPlugin();
    expect(await plugin.execute('list_skills', {}, ctx)).toEqual({ success: true, result: { count: 0, skills: [] } });
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(await plugin.execute('get_skill_info', { skill_name: 'x' }, ctx)).toEqual({
      success: false,
      result: null,
      error: 'Skill "x" not found. Available skills: ',
    });
  });

  it('list_skills and get_skill_info answer exactly, by name or folder, references on request', async () => {
    install(
      { review: REVIEW, other: '---\nname: Code Review\n---\nSecond.', bare: '---\nname: Bare\n---\n' },
      { 'review/setup.md': 'Install the linter.', 'review/boundaries.md': 'Only diffs.' },
    );
    const plugin = new SkillsPlugin();
    expect(plugin.getTools().map((t) => t.function.name)).toEqual(['list_skills', 'get_skill_info']);
    expect(await plugin.execute('list_skills', {}, ctx)).toEqual({
      success: true,
      result: {
        count: 3,
        skills: [
          { name: 'Code Review', slug: 'review', description: 'Reviews code', version: 2, tags: ['qa'], tools: ['read'], enabled: true },
          {
            name: 'Code Review',
            slug: 'other',
            description: 'No description provided',
            version: '1.0.0',
            tags: [],
            tools: [],
            enabled: true,
          },
          { name: 'Bare', slug: 'bare', description: 'No description provided', version: '1.0.0', tags: [], tools: [], enabled: true },
        ],
      },
    });
    const info = await plugin.execute('get_skill_info', { skill_name: 'Code Review' }, ctx);
    expect(info).toEqual({
      success: true,
      result: {
        skill_name: 'Code Review',
        slug: 'review',
        description: 'Reviews code',
        version: 2,
        tools: ['read'],
        tags: ['qa'],
        instructions: '# Review\nRead the diff.',
      },
    });
    expect(Object.keys(info.result as object)).toEqual(['skill_name', 'slug', 'description', 'version', 'tools', 'tags', 'instructions']);
    const second = await plugin.execute('get_skill_info', { skill_name: 'other', include_references: 1 }, ctx);
    expect(second.result).toMatchObject({ slug: 'other', instructions: 'Second.' });
    expect(second.result).not.toHaveProperty('references');
    const withRefs = await plugin.execute('get_skill_info', { skill_name: 'review', include_references: true }, ctx);
    expect(Object.entries((withRefs.result as { references: object }).references)).toEqual([
      ['boundaries', 'Only diffs.'],
      ['setup', 'Install the linter.'],
    ]);

    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(await plugin.execute('get_skill_info', { skill_name: 'bare' }, ctx)).toEqual({
      success: false,
      result: null,
      error: 'Failed to load instructions for skill "bare"',
    });
    expect(await plugin.execute('get_skill_info', {}, ctx)).toEqual({
      success: false,
      result: null,
      error: 'Skill "undefined" not found. Available skills: Code Review, Code Review, Bare',
    });
    expect(await plugin.execute('get_skill_info', { skill_name: 'code review' }, ctx)).toMatchObject({ success: false });
    expect(warn).toHaveBeenCalled();
  });

  it('every call reloads: a deleted skill is gone from the tools at once', async () => {
    install({ review: REVIEW });
    const plugin = new SkillsPlugin();
    expect((await plugin.execute('get_skill_info', { skill_name: 'review' }, ctx)).success).toBe(true);
    host.files.delete(`${dir}/review/SKILL.md`);
    expect((await plugin.execute('list_skills', {}, ctx)).result).toEqual({ count: 0, skills: [] });
  });

  it('an unexpected failure is answered, not thrown', async () => {
    const plugin = new SkillsPlugin();
    vi.spyOn(getSkillsManager(), 'initialize').mockRejectedValue(new Error('disk'));
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(await plugin.execute('list_skills', {}, ctx)).toEqual({ success: false, result: null, error: 'Error listing skills: disk' });
    expect(await plugin.execute('get_skill_info', { skill_name: 'a' }, ctx)).toEqual({
      success: false,
      result: null,
      error: 'Error getting skill info: disk',
    });
  });
});

describe('skills in every run', () => {
  it('the skills plugin comes last, and the prompts get the catalogue of the first initialise until a tool reloads it', async () => {
    expect(createRunPlugins().map((p) => p.name)).toEqual(['business-tools', 'local-file-system', 'mcp-tools', 'mission-tools', 'skills']);
    install({ review: REVIEW });
    expect(await loadEnabledSkills()).toEqual([{ name: 'Code Review', description: 'Reviews code' }]);
    install({ review: REVIEW, w: '---\nname: 写作\ndescription: 写文章\n---\nx' });
    expect(await loadEnabledSkills()).toHaveLength(1);
    await new SkillsPlugin().execute('list_skills', {}, ctx);
    expect((await loadEnabledSkills()).map((s) => s.name)).toEqual(['Code Review', '写作']);
  });

  it('registerSkill gives a name without Latin letters a generated folder, and toggling hides a skill until reload', async () => {
    const manager = getSkillsManager();
    await manager.initialize();
    vi.spyOn(Date, 'now').mockReturnValue(1234);
    const saved = await manager.registerSkill({ name: '代码审查', description: 'd', instructions: 'Do.' });
    expect(saved?.meta.slug).toBe('skill_1234');
    expect(host.read(`${dir}/skill_1234/SKILL.md`)).toContain('name: "代码审查"');
    expect(await manager.loadInstructions('skill_1234')).toBe('Do.');
    expect(await manager.toggleSkill('skill_1234', false)).toBe(true);
    expect(manager.getEnabledSkills()).toEqual([]);
    expect(await manager.toggleSkill('nope', true)).toBe(false);
    await manager.reload();
    expect(manager.getEnabledSkills().map((s) => s.slug)).toEqual(['skill_1234']);
  });
});
