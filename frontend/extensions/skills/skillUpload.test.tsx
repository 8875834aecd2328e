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
const stored = () =>
  [...host.files.keys()]
    .filter((k) => k.startsWith(`${user}/`))
    .map((k) => k.slice(user.length + 1))
    .sort();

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
    host.archives.set('/a/pdf.zip', [
      ['SKILL.md', SKILL],
      ['docs/', ''],
      ['docs/setup.md', 'x'],
      ['../evil.md', 'evil'],
    ]);
    await installSkillArchive('/a/pdf.zip', 'pdf');
    expect(stored()).toEqual(['skills/pdf/SKILL.md', 'skills/pdf/docs/setup.md']);
    expect(
      host.folders.has(`${user}/skills_upload`) ? [...host.folders].filter((f) => f.startsWith(`${user}/skills_upload/`)) : [],
    ).toEqual([]);
    expect(await getSkillConfigRepository().refreshIndex()).toEqual(['pdf']);
  });

  // What `zip -r x.zip folder` and desktop compress tools make: everything inside one folder.
  const layouts: Array<[string, Array<[string, string]>]> = [
    [
      'SKILL.md at the root, other folders beside it',
      [
        ['SKILL.md', SKILL],
        ['docs/setup.md', 'x'],
        ['extra/a.md', 'a'],
      ],
    ],
    [
      'one top-level folder',
      [
        ['pdf-tools/', ''],
        ['pdf-tools/SKILL.md', SKILL],
        ['pdf-tools/docs/setup.md', 'x'],
        ['pdf-tools/extra/a.md', 'a'],
      ],
    ],
    [
      'one top-level folder with __MACOSX and .DS_Store beside it',
      [
        ['pdf-tools/SKILL.md', SKILL],
        ['pdf-tools/docs/setup.md', 'x'],
        ['pdf-tools/extra/a.md', 'a'],
        ['__MACOSX/pdf-tools/._SKILL.md', 'rsrc'],
        ['.DS_Store', 'ds'],
      ],
    ],
  ];
  it.each(layouts)('%s: installed with that folder as the root', async (_label, archive) => {
    host.archives.set('/a/pdf.zip', archive);
    await installSkillArchive('/a/pdf.zip', 'pdf');
    expect(stored()).toEqual(['skills/pdf/SKILL.md', 'skills/pdf/docs/setup.md', 'skills/pdf/extra/a.md']);
    expect([...host.folders].filter((f) => f.startsWith(`${user}/skills_upload/`))).toEqual([]);
  });

  it.each(layouts)('a reinstall (%s) replaces files of the same names and keeps the others', async (_label, archive) => {
    host.write(`${dir}/pdf/SKILL.md`, 'old');
    host.write(`${dir}/pdf/memory.md`, 'kept');
    host.write(`${dir}/pdf/docs/setup.md`, 'old setup');
    host.write(`${dir}/pdf/docs/notes.md`, 'kept notes');
    host.files.set(`${dir}/pdf/extra`, 'a file where the archive has a folder');
    host.archives.set('/a/pdf.zip', archive);
    await installSkillArchive('/a/pdf.zip', 'pdf');
    expect(Object.fromEntries(stored().map((k) => [k, host.read(`${user}/${k}`)]))).toEqual({
      'skills/pdf/SKILL.md': SKILL,
      'skills/pdf/memory.md': 'kept',
      'skills/pdf/docs/setup.md': 'x',
      'skills/pdf/docs/notes.md': 'kept notes',
      'skills/pdf/extra/a.md': 'a',
    });
  });

  const failures: Array<[string, Array<[string, string | null]> | 'not-zip' | undefined, RegExp]> = [
    ['a missing archive', undefined, /^打开 ZIP 文件失败: /],
    ['a file that is no archive', 'not-zip', /^读取 ZIP 文件失败: /],
    [
      'an entry that cannot be read',
      [
        ['SKILL.md', SKILL],
        ['broken.md', null],
      ],
      /^读取 ZIP 条目失败: /,
    ],
    [
      'no SKILL.md at the root',
      [
        ['notes.md', 'x'],
        ['pdf/SKILL.md', SKILL],
      ],
      /^SKILL\.md not found at the root of the archive$/,
    ],
    [
      'one top-level folder without SKILL.md',
      [
        ['pdf/notes.md', 'x'],
        ['__MACOSX/pdf/._notes.md', 'r'],
      ],
      /^SKILL\.md not found in the archive's top-level folder "pdf"$/,
    ],
    [
      'several top-level folders',
      [
        ['b/SKILL.md', SKILL],
        ['a/SKILL.md', SKILL],
        ['__MACOSX/a/._SKILL.md', 'r'],
        ['.DS_Store', 'ds'],
      ],
      /^The archive has several top-level folders \(a, b\) and no SKILL\.md at its root: put the skill's files at the root or in a single folder$/,
    ],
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
      await expect(installSkillArchive('/a/pdf.zip', 'pdf')).rejects.toSatisfy((e: unknown) =>
        message.test(String(e instanceof Error ? e.message : e)),
      );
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
    render(
      <ModelManager
        models={[]}
        activeModelId={null}
        onSelectModel={vi.fn()}
        onAddModel={vi.fn(async () => undefined)}
        onDeleteModel={vi.fn()}
      />,
    );
  }
  const button = (label: string) => screen.getByText(label).closest('button') as HTMLButtonElement;

  it('uploads through the dialog, shows the tile, and deletes it with its folder and index entry', async () => {
    host.archives.set('/home/me/pdf-tools-1.2.0.zip', [
      ['SKILL.md', SKILL],
      ['setup.md', 'Set up.'],
    ]);
    const dialog = vi
      .fn()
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

  const openUpload = () => {
    fireEvent.contextMenu(screen.getByTestId('model-manager'), { clientX: 10, clientY: 10 });
    fireEvent.click(screen.getByText('添加 Skills'));
  };

  it.each([
    ['an archive without SKILL.md', [] as Array<[string, string]>, 'Install failed: SKILL.md not found at the root of the archive'],
    [
      'a file that is no archive',
      'not-zip' as const,
      'Install failed: 读取 ZIP 文件失败: invalid Zip archive: Could not find central directory end',
    ],
    [
      'an archive with several top-level folders',
      [
        ['a/SKILL.md', SKILL],
        ['b/SKILL.md', SKILL],
      ] as Array<[string, string]>,
      "Install failed: The archive has several top-level folders (a, b) and no SKILL.md at its root: put the skill's files at the root or in a single folder",
    ],
  ])('%s: the dialog stays open with the file and says why', async (_label, archive, shown) => {
    host.archives.set('/z/bad.zip', archive);
    host.on('open_document_dialog', () => JSON.stringify({ path: '/z/bad.zip' }));
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    renderPage();
    openUpload();
    await act(async () => fireEvent.click(button('上传文件')));
    await act(async () => fireEvent.click(button('确认')));
    expect((await screen.findByRole('alert')).textContent).toBe(shown);
    expect(button('确认').disabled).toBe(false);
    expect(screen.getByText('bad.zip')).toBeTruthy();
    expect(error.mock.calls.some((c) => /\[SkillUploadModal\] \[SkillUploadModal\] Install failed:$/.test(String(c[0])))).toBe(true);
    fireEvent.click(button('取消'));
    expect(screen.queryByTestId('skill-upload')).toBeNull();
    openUpload();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('a failed deletion keeps the tile', async () => {
    host.write(`${dir}/index.json`, '{"version":"2.0.0","skills":["kept"],"updatedAt":""}');
    host.write(`${dir}/kept/SKILL.md`, '---\nname: Kept\n---\nx');
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    renderPage();
    const tile = await screen.findByText('Kept');

    host.fail('delete_folder', '删除文件夹失败: busy');
    fireEvent.contextMenu(tile, { clientX: 5, clientY: 5 });
    await act(async () => fireEvent.click(screen.getByText('删除')));
    expect(screen.getByText('Kept')).toBeTruthy();
    expect(error.mock.calls.some((c) => /\[ModelManager\] \[ModelManager\] Failed to delete skill:$/.test(String(c[0])))).toBe(true);
  });
});
