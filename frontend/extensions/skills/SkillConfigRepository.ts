// The installed skills: one folder per skill below the device's skills folder, each with its SKILL.md
// and optional reference texts, and an index that lists the folders.
import { invoke } from '../../bridge';
import { createLogger } from '../../data/logging/logger';
import { storageProvider } from '../../data/storage/HostStorageProvider';
import { generateSkillMd, parseSkillMd } from './SkillParser';
import { isSafeFolderName, REFERENCE_NAMES, type Skill, type SkillFrontmatter, type SkillMeta, type SkillsIndex } from './types';

const logger = createLogger('SkillConfigRepository');

export const SKILLS_AREA = 'skills';
export const SKILLS_INDEX_FILE = 'index.json';
export const SKILLS_INDEX_VERSION = '2.0.0';

function checkFolder(folder: string): void {
  if (!isSafeFolderName(folder)) throw new Error(`Invalid skill folder name: ${JSON.stringify(folder)}`);
}

/** The SkillMeta of a parsed SKILL.md; the folder is the skill's identity, the times are now. */
export function toSkillMeta(folder: string, frontmatter: SkillFrontmatter): SkillMeta {
  const now = new Date().toISOString();
  return {
    id: folder,
    slug: folder,
    name: frontmatter.name,
    description: frontmatter.description,
    version: frontmatter.version || '1.0.0',
    ...('author' in frontmatter ? { author: frontmatter.author } : {}),
    tags: frontmatter.tags || [],
    tools: frontmatter.tools || [],
    enabled: true,
    createdAt: now,
    updatedAt: now,
  };
}

export class SkillConfigRepository {
  async buildSkillKey(sub: string): Promise<string> {
    const deviceId = await storageProvider.getDeviceId();
    return `user_${deviceId}/${SKILLS_AREA}/${sub}`;
  }

  /** The device's skills folder as an absolute path, for the listing and the extraction. */
  async getSkillsDirectory(): Promise<string> {
    const local = await invoke<string>('get_local_data_path');
    const deviceId = await storageProvider.getDeviceId();
    return `${local}/corvane/user_${deviceId}/${SKILLS_AREA}`;
  }

  async findAllSkills(): Promise<SkillMeta[]> {
    try {
      const index = await this.loadIndex();
      if (!index || index.skills.length === 0) return [];
      const out: SkillMeta[] = [];
      for (const folder of index.skills) {
        const meta = await this.findSkillMetaBySlug(folder);
        if (meta) out.push(meta);
      }
      return out;
    } catch (error) {
      logger.error('[SkillConfigRepository] Failed to find all skills:', error);
      return [];
    }
  }

  async findSkillMetaBySlug(folder: string): Promise<SkillMeta | null> {
    try {
      const text = await this.loadSkillFile(folder, 'SKILL.md');
      if (text === null) return null;
      return toSkillMeta(folder, parseSkillMd(text).frontmatter);
    } catch (error) {
      logger.error(`[SkillConfigRepository] Failed to find skill meta ${folder}:`, error);
      return null;
    }
  }

  async findSkillBySlug(folder: string): Promise<Skill | null> {
    try {
      const text = await this.loadSkillFile(folder, 'SKILL.md');
      if (text === null) {
        logger.warn(`[SkillConfigRepository] SKILL.md not found for skill ${folder}`);
        return null;
      }
      const { frontmatter, body } = parseSkillMd(text);
      const references = await this.loadReferences(folder);
      return { meta: toSkillMeta(folder, frontmatter), instructions: body, ...(references ? { references } : {}) };
    } catch (error) {
      logger.error(`[SkillConfigRepository] Failed to find skill ${folder}:`, error);
      return null;
    }
  }

  async loadReferences(folder: string): Promise<Record<string, string> | undefined> {
    try {
      const index = await this.loadIndex();
      if (!index || !index.skills.includes(folder)) return undefined;
      const references: Record<string, string> = {};
      for (const name of REFERENCE_NAMES) {
        const text = await this.loadSkillFile(folder, `${name}.md`);
        if (text) {
          references[name] = text;
          logger.info(`[SkillConfigRepository] Loaded reference: ${name}.md for skill ${folder}`);
        }
      }
      return Object.keys(references).length > 0 ? references : undefined;
    } catch (error) {
      logger.error(`[SkillConfigRepository] Failed to load references for ${folder}:`, error);
      return undefined;
    }
  }

  /** Rebuilds the index from the skills folder: every sub-folder with a non-empty SKILL.md. */
  async refreshIndex(): Promise<string[]> {
    try {
      const entries = await storageProvider.listDirectory(await this.getSkillsDirectory());
      const skills: string[] = [];
      for (const entry of entries) {
        if (!entry.isDir || !isSafeFolderName(entry.name)) continue;
        let text: string | null;
        try {
          text = await storageProvider.loadRawStrict(await this.buildSkillKey(`${entry.name}/SKILL.md`));
        } catch {
          text = null;
        }
        if (!text) continue;
        skills.push(entry.name);
        logger.info(`[SkillConfigRepository] Found valid skill: ${entry.name}`);
      }
      await this.saveIndex({ version: SKILLS_INDEX_VERSION, skills, updatedAt: new Date().toISOString() });
      logger.info(`[SkillConfigRepository] Index refreshed with ${skills.length} skills`);
      return skills;
    } catch (error) {
      logger.error('[SkillConfigRepository] Failed to refresh index:', error);
      return [];
    }
  }

  async deleteSkill(folder: string): Promise<void> {
    try {
      checkFolder(folder);
      await storageProvider.deleteDirectory(await this.buildSkillKey(folder));
      await this.removeFromIndex(folder);
      logger.info(`[SkillConfigRepository] Skill deleted: ${folder}`);
    } catch (error) {
      logger.error(`[SkillConfigRepository] Failed to delete skill ${folder}:`, error);
      throw error;
    }
  }

  async saveSkill(skill: Skill): Promise<void> {
    try {
      const { meta } = skill;
      checkFolder(meta.slug);
      const frontmatter = {
        name: meta.name,
        slug: meta.slug,
        version: meta.version,
        description: meta.description,
        author: meta.author,
        tags: meta.tags,
        tools: meta.tools,
      };
      await storageProvider.saveRaw(await this.buildSkillKey(`${meta.slug}/SKILL.md`), generateSkillMd(frontmatter, skill.instructions));
      for (const [name, text] of Object.entries(skill.references ?? {})) {
        checkFolder(name);
        await storageProvider.saveRaw(await this.buildSkillKey(`${meta.slug}/${name}.md`), text);
        logger.info(`[SkillConfigRepository] Saved reference: ${name}.md for skill ${meta.slug}`);
      }
      await this.addToIndex(meta.slug);
      logger.info(`[SkillConfigRepository] Skill saved: ${meta.name} (${meta.slug})`);
    } catch (error) {
      logger.error('[SkillConfigRepository] Failed to save skill:', error);
      throw error;
    }
  }

  async updateSkillMeta(folder: string, changes: Partial<SkillMeta>): Promise<SkillMeta | null> {
    try {
      const skill = await this.findSkillBySlug(folder);
      if (!skill) return null;
      const meta: SkillMeta = { ...skill.meta, ...changes, id: folder, slug: folder, updatedAt: new Date().toISOString() };
      await this.saveSkill({ ...skill, meta });
      logger.info(`[SkillConfigRepository] Skill meta updated: ${folder}`);
      return meta;
    } catch (error) {
      logger.error(`[SkillConfigRepository] Failed to update skill meta ${folder}:`, error);
      return null;
    }
  }

  async toggleSkillEnabled(folder: string, enabled: boolean): Promise<boolean> {
    try {
      return (await this.updateSkillMeta(folder, { enabled })) !== null;
    } catch {
      return false;
    }
  }

  // ---- index ----

  async loadIndex(): Promise<SkillsIndex | null> {
    try {
      const text = await storageProvider.loadRawStrict(await this.buildSkillKey(SKILLS_INDEX_FILE));
      if (!text) return null;
      const index = JSON.parse(text) as SkillsIndex;
      // Names that could reach outside the skills folder are never taken from the index.
      if (index && Array.isArray(index.skills)) index.skills = index.skills.filter(isSafeFolderName);
      return index;
    } catch {
      return null;
    }
  }

  async saveIndex(index: SkillsIndex): Promise<void> {
    await storageProvider.saveRaw(await this.buildSkillKey(SKILLS_INDEX_FILE), JSON.stringify(index, null, 2));
  }

  async addToIndex(folder: string): Promise<void> {
    const index = (await this.loadIndex()) ?? { version: SKILLS_INDEX_VERSION, skills: [], updatedAt: new Date().toISOString() };
    if (index.skills.includes(folder)) return;
    index.skills.push(folder);
    index.updatedAt = new Date().toISOString();
    await this.saveIndex(index);
  }

  async removeFromIndex(folder: string): Promise<void> {
    const index = await this.loadIndex();
    if (!index) return;
    index.skills = index.skills.filter((name) => name !== folder);
    index.updatedAt = new Date().toISOString();
    await this.saveIndex(index);
  }

  async loadSkillFile(folder: string, file: string): Promise<string | null> {
    if (!isSafeFolderName(folder)) return null;
    try {
      return await storageProvider.loadRawStrict(await this.buildSkillKey(`${folder}/${file}`));
    } catch {
      return null;
    }
  }
}

let instance: SkillConfigRepository | undefined;

export function getSkillConfigRepository(): SkillConfigRepository {
  instance ??= new SkillConfigRepository();
  return instance;
}
