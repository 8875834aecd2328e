import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FAKE_DATA_DIR, installFakeHost, type FakeHost } from '../../test-support/fakeHost';
import { storageProvider } from '../../data/storage/HostStorageProvider';
import { ModelManager } from '../models/ModelManager';
import { getSkillConfigRepository } from './SkillConfigRepository';
import { installSkillArchive, skillFolderName } from './skillInstall';

let host: FakeHost;
let user: string;
let dir: string;

const SKILL = '---\nname: PDF Tools\ndescription: Works with PDFs\n---\nSplit and merge.';

beforeEach(async () => {
  host = installFakeHost();
  user = `user_${await storageProvider.getDeviceId()}`;
  dir = `${user}/skills`;
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

/** Every stored file below the device folder, relative to it. */
const stored = () => [...host.files.keys()].filter((k) => k.startsWith(`${user}/`)).map((k) => k.slice(user.length + 1)).sort();

describe('skill folder name from the archive path', () => {
  it.each([
    ['C:\\Users\\me\\pdf-tools-1.2.0.zip', 'pdf-tools'],
    ['/home/me/review-V2.0.1.ZIP', 'review'],
    ['notes.zip', 'notes'],
    ['tool-1.2.zip', 'tool-1.2'],
    ['kit-1.0.0-beta.zip', 'kit-1.0.0-beta'],
    ['-1.0.0.zip', 'unknown-skill'],
    ['/dir/', 'unknown-skill'],
    ['...zip', 'unknown-skill'],
    ['a/..zip', 'unknown-skill'],
    ['技能.zip', '技能'],
    ['bad\0name.zip', 'unknown-skill'],
  ])('%j gives %j', (path, folder) => {
    expect(skillFolderName(path)).toBe(folder);
  });
});

describe('installing an archive', () => {
  it('a good archive becomes the skill folder; nothing is left in the staging area', async () => {
    host.archives.set('/a/pdf.zip', [['SKILL.md', SKILL], ['docs/', ''], ['docs/setup.md', 'x'], ['../evil.md', 'evil']]);
    await installSkillArchive('/a/pdf.zip', 'pdf');
    expect(stored()).toEqual(['skills/pdf/SKILL.md', 'skills/pdf/docs/setup.md']);
    expect(host.folders.has(`${user}/skills_upload`) ? [...host.folders].filter((f) => f.startsWith(`${user}/skills_upload/`)) : []).toEqual([]);
    expect(await getSkillConfigRepository().refreshIndex()).toEqual(['pdf']);
  });

  it('a reinstall replaces files of the same names and keeps the others', async () => {
    host.write(`${dir}/pdf/SKILL.md`, 'old');
    host.write(`${dir}/pdf/memory.md`, 'kept');
    host.archives.set('/a/pdf.zip', [['SKILL.md', SKILL]]);
    await installSkillArchive('/a/pdf.zip', 'pdf');
    expect(host.read(`${dir}/pdf/SKILL.md`)).toBe(SKILL);
    expect(host.read(`${dir}/pdf/memory.md`)).toBe('kept');
  });

  const failures: Array<[string, Array<[string, string | null]> | 'not-zip' | undefined, RegExp]> = [
    ['a missing archive', undefined, /^打开 ZIP 文件失败: /],
    ['a file that is no archive', 'not-zip', /^读取 ZIP 文件失败: /],
    ['an entry that cannot be read', [['SKILL.md', SKILL], ['broken.md', null]], /^读取 ZIP 条目失败: /],
    ['no SKILL.md at the root', [['pdf/SKILL.md', SKILL]], /SKILL\.md not found/],
    ['an empty SKILL.md', [['SKILL.md', '']], /SKILL\.md not found/],
    ['a broken front matter', [['SKILL.md', '---\nname: a\nname: b\n---\nx']], /^Invalid YAML frontmatter: /],
  ];
  for (const [label, archive, message] of failures) {
    it(`${label}: fails and leaves no folder, no index entry, and the installed skill of that name as it was`, async () => {
      vi.spyOn(console, 'error').mockImplementation(() => undefined);
      if (archive !== undefined) host.archives.set('/a/pdf.zip', archive);
      host.write(`${dir}/pdf/SKILL.md`, SKILL);
      host.write(`${dir}/index.json`, '{"version":"2.0.0","skills":["pdf"],"updatedAt":""}');
      const before = new Map(host.files);
      await expect(installSkillArchive('/a/pdf.zip', 'pdf')).rejects.toSatisfy((e: unknown) => message.test(String(e instanceof Error ? e.message : e)));
      expect(new Map(host.files)).toEqual(before);

      host.files.clear();
      await expect(installSkillArchive('/a/pdf.zip', 'fresh')).rejects.toBeTruthy();
      expect(stored()).toEqual([]);
      expect([...host.folders].filter((f) => f.includes('fresh') || f.startsWith(`${user}/skills_upload/`))).toEqual([]);
    });
  }
});

describe('the models page, skill half', () => {
  function renderPage() {
    render(<ModelManager models={[]} activeModelId={null} onSelectModel={vi.fn()} onAddModel={vi.fn(async () => undefined)} onDeleteModel={vi.fn()} />);
  }
  const button = (label: string) => screen.getByText(label).closest('button') as HTMLButtonElement;

  it('uploads through the dialog, shows the tile, and deletes it with its folder and index entry', async () => {
    host.archives.set('/home/me/pdf-tools-1.2.0.zip', [['SKILL.md', SKILL], ['setup.md', 'Set up.']]);
    const dialog = vi.fn()
      .mockRejectedValueOnce('用户取消选择')
      .mockResolvedValueOnce(JSON.stringify({ path: '/home/me/pdf-tools-1.2.0.zip', filename: 'x', fileType: 'zip', content: '' }));
    host.on('open_document_dialog', dialog);
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    renderPage();
    expect(screen.queryByTestId('skill-row')).toBeNull();
    fireEvent.contextMenu(screen.getByTestId('model-manager'), { clientX: 10, clientY: 10 });
    fireEvent.click(screen.getByText('添加 Skills'));
    expect(screen.getByText('添加 Skills 技能')).toBeTruthy();
    expect(button('确认').disabled).toBe(true);

    await act(async () => fireEvent.click(button('上传文件')));
    expect(error.mock.calls.at(-1)?.[0]).toMatch(/\[SkillUploadModal\] \[SkillUploadModal\] Select file failed:$/);
    expect(screen.getByText('上传文件')).toBeTruthy();
    await act(async () => fireEvent.click(button('上传文件')));
    expect(screen.getByText('pdf-tools-1.2.0.zip')).toBeTruthy();
    fireEvent.click(button('确认'));

    const tile = await screen.findByText('PDF Tools');
    expect(screen.queryByTestId('skill-upload')).toBeNull();
    expect(tile.closest('[data-kind="skill"]')?.querySelector('img')?.getAttribute('src')).toBe('/skills.png');
    expect(host.callsOf('unzip_file').at(-1)?.args).toEqual({
      zipPath: '/home/me/pdf-tools-1.2.0.zip',
      targetPath: expect.stringMatching(new RegExp(`^${FAKE_DATA_DIR}/${user}/skills_upload/`)),
    });
    expect(stored()).toEqual(['skills/index.json', 'skills/pdf-tools/SKILL.md', 'skills/pdf-tools/setup.md']);

    fireEvent.contextMenu(tile, { clientX: 5, clientY: 5 });
    expect(screen.queryByText('添加模型')).toBeNull();
    await act(async () => fireEvent.click(screen.getByText('删除')));
    await waitFor(() => expect(screen.queryByText('PDF Tools')).toBeNull());
    expect(stored()).toEqual(['skills/index.json']);
    expect(host.readJson<{ skills: string[] }>(`${dir}/index.json`)!.skills).toEqual([]);
  });

  it('a failed install keeps the dialog open with the file; a failed deletion keeps the tile', async () => {
    host.write(`${dir}/index.json`, '{"version":"2.0.0","skills":["kept"],"updatedAt":""}');
    host.write(`${dir}/kept/SKILL.md`, '---\nname: Kept\n---\nx');
    host.archives.set('/z/empty.zip', []);
    host.on('open_document_dialog', () => JSON.stringify({ path: '/z/empty.zip' }));
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    renderPage();
    const tile = await screen.findByText('Kept');
    fireEvent.contextMenu(screen.getByTestId('model-manager'), { clientX: 10, clientY: 10 });
    fireEvent.click(screen.getByText('添加 Skills'));
    await act(async () => fireEvent.click(button('上传文件')));
    await act(async () => fireEvent.click(button('确认')));
    await waitFor(() => expect(button('确认').disabled).toBe(false));
    expect(screen.getByText('empty.zip')).toBeTruthy();
    expect(error.mock.calls.some((c) => /Install failed:$/.test(String(c[0])))).toBe(true);
    fireEvent.click(button('取消'));
    expect(screen.queryByTestId('skill-upload')).toBeNull();

    host.fail('delete_folder', '删除文件夹失败: busy');
    fireEvent.contextMenu(tile, { clientX: 5, clientY: 5 });
    await act(async () => fireEvent.click(screen.getByText('删除')));
    expect(screen.getByText('Kept')).toBeTruthy();
    expect(error.mock.calls.some((c) => /\[ModelManager\] \[ModelManager\] Failed to delete skill:$/.test(String(c[0])))).toBe(true);
  });
});
