// Installing a skill from a ZIP archive: the archive is unpacked and checked in a staging folder
// first, so a bad archive leaves nothing in the skills folder and never harms an installed skill.
import { invoke } from '../../bridge';
import { createLogger } from '../../data/logging/logger';
import { storageProvider } from '../../data/storage/HostStorageProvider';
import { SKILLS_AREA } from './SkillConfigRepository';
import { parseSkillMd } from './SkillParser';
import { isSafeFolderName } from './types';

const logger = createLogger('SkillUploadModal');

const STAGING_AREA = 'skills_upload';
const FALLBACK_FOLDER = 'unknown-skill';

/** The skill's folder name from the archive's path: its file name without ".zip" and a version suffix. */
export function skillFolderName(archivePath: string): string {
  const base = archivePath.replace(/\\/g, '/').split('/').pop() || FALLBACK_FOLDER;
  const name = base.replace(/\.zip$/i, '').replace(/-v?\d+\.\d+\.\d+$/i, '');
  return isSafeFolderName(name) ? name : FALLBACK_FOLDER;
}

/** The file name shown for a chosen path: the part after its last separator. */
export function fileNameOf(path: string): string {
  return path.split(/[\\/]/).pop() ?? path;
}

async function removeStaging(key: string): Promise<void> {
  try {
    await storageProvider.deleteDirectory(key);
  } catch (error) {
    logger.warn('[SkillUploadModal] Failed to remove the staging folder:', error);
  }
}

// Written by desktop compress tools beside (or inside) the packed folder.
const PACKING_LEFTOVERS = new Set(['__MACOSX', '.DS_Store']);
const NO_SKILL_MD = 'SKILL.md not found at the root of the archive';

/** The text the upload dialog shows for a failed installation. */
export function installFailureText(error: unknown): string {
  const reason = typeof error === 'string' ? error : error instanceof Error ? error.message : String(error);
  return `Install failed: ${reason}`;
}

/**
 * The unpacked folder that holds the skill, with its SKILL.md: the archive's root when SKILL.md lies
 * there, else its one top-level folder (what `zip -r` and compress tools make of a folder).
 */
async function skillRoot(dataDir: string, stagingKey: string): Promise<{ root: string; text: string }> {
  const atRoot = await storageProvider.loadRawStrict(`${stagingKey}/SKILL.md`);
  if (atRoot !== null) return { root: stagingKey, text: atRoot };
  const entries = (await storageProvider.listDirectory(`${dataDir}/${stagingKey}`)).filter((e) => !PACKING_LEFTOVERS.has(e.name));
  const folders = entries
    .filter((e) => e.isDir)
    .map((e) => e.name)
    .sort();
  if (folders.length > 1) {
    throw new Error(
      `The archive has several top-level folders (${folders.join(', ')}) and no SKILL.md at its root: ` +
        "put the skill's files at the root or in a single folder",
    );
  }
  const [only] = folders;
  if (entries.length !== 1 || !isSafeFolderName(only)) throw new Error(NO_SKILL_MD);
  const root = `${stagingKey}/${only}`;
  const text = await storageProvider.loadRawStrict(`${root}/SKILL.md`);
  if (text === null) throw new Error(`SKILL.md not found in the archive's top-level folder "${only}"`);
  return { root, text };
}

/** Moves the folder `from` to `to`; over an existing folder, entries of the same names are replaced and the others stay. */
async function moveOver(dataDir: string, from: string, to: string): Promise<void> {
  try {
    await invoke('move_item', { oldPath: from, newPath: to });
    return;
  } catch {
    // `to` exists: merged entry by entry below.
  }
  const there = new Map((await storageProvider.listDirectory(`${dataDir}/${to}`)).map((e) => [e.name, e]));
  for (const entry of await storageProvider.listDirectory(`${dataDir}/${from}`)) {
    const old = there.get(entry.name);
    if (old?.isDir && entry.isDir) {
      await moveOver(dataDir, `${from}/${entry.name}`, `${to}/${entry.name}`);
      continue;
    }
    if (old) await invoke('delete_local_file', { path: old.path });
    await invoke('move_item', { oldPath: `${from}/${entry.name}`, newPath: `${to}/${entry.name}` });
  }
}

/**
 * Unpacks the archive as the skill `folder`. Fails, leaving the skills folder as it was, when the
 * archive cannot be read or has no readable SKILL.md at its root or in its one top-level folder.
 */
export async function installSkillArchive(zipPath: string, folder: string): Promise<void> {
  if (!isSafeFolderName(folder)) throw new Error(`Invalid skill folder name: ${JSON.stringify(folder)}`);
  const deviceId = await storageProvider.getDeviceId();
  const dataDir = `${await invoke<string>('get_local_data_path')}/corvane`;
  const stagingKey = `user_${deviceId}/${STAGING_AREA}/${Date.now()}_${Math.random().toString(36).slice(2, 9)}`;
  const targetKey = `user_${deviceId}/${SKILLS_AREA}/${folder}`;
  try {
    await invoke('unzip_file', { zipPath, targetPath: `${dataDir}/${stagingKey}` });
    const { root, text } = await skillRoot(dataDir, stagingKey);
    if (!text) throw new Error(NO_SKILL_MD);
    parseSkillMd(text);
    await moveOver(dataDir, root, targetKey);
  } finally {
    await removeStaging(stagingKey);
  }
}
