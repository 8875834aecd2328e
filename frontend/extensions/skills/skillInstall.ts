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

/**
 * Unpacks the archive as the skill `folder`. Fails, leaving the skills folder as it was, when the
 * archive cannot be read or has no readable SKILL.md at its root.
 */
export async function installSkillArchive(zipPath: string, folder: string): Promise<void> {
  if (!isSafeFolderName(folder)) throw new Error(`Invalid skill folder name: ${JSON.stringify(folder)}`);
  const deviceId = await storageProvider.getDeviceId();
  const local = await invoke<string>('get_local_data_path');
  const stagingKey = `user_${deviceId}/${STAGING_AREA}/${Date.now()}_${Math.random().toString(36).slice(2, 9)}`;
  const targetKey = `user_${deviceId}/${SKILLS_AREA}/${folder}`;
  try {
    await invoke('unzip_file', { zipPath, targetPath: `${local}/corvane/${stagingKey}` });
    const text = await storageProvider.loadRawStrict(`${stagingKey}/SKILL.md`);
    if (!text) throw new Error('SKILL.md not found at the root of the archive');
    parseSkillMd(text);
    try {
      // A new skill: the checked folder takes its place in one rename.
      await invoke('move_item', { oldPath: stagingKey, newPath: targetKey });
    } catch {
      // The skill is installed already: the archive is unpacked over it.
      await invoke('unzip_file', { zipPath, targetPath: `${local}/corvane/${targetKey}` });
    }
  } finally {
    await removeStaging(stagingKey);
  }
}
