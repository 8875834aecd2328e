// The agent's catalogue of enabled skills: metadata loaded on initialise or reload, each skill's
// instructions and references loaded the first time they are asked for.
import { createLogger } from '../../data/logging/logger';
import { getSkillConfigRepository } from './SkillConfigRepository';
import { slugify } from './SkillParser';
import type { Skill, SkillMeta } from './types';

const logger = createLogger('SkillsManager');

interface SkillCacheEntry {
  L1: SkillMeta;
  L2: string;
  L3: Map<string, string>;
}

export interface SkillRegistration {
  name: string;
  slug?: string;
  description: string;
  author?: string;
  tags?: string[];
  tools?: string[];
  instructions: string;
  references?: Record<string, string>;
}

export class SkillsManager {
  private skills = new Map<string, SkillCacheEntry>();
  private initialized = false;

  private static entriesOf(metas: SkillMeta[]): Map<string, SkillCacheEntry> {
    const map = new Map<string, SkillCacheEntry>();
    for (const meta of metas) if (meta.enabled) map.set(meta.slug, { L1: meta, L2: '', L3: new Map() });
    return map;
  }

  async initialize(): Promise<void> {
    if (this.initialized) {
      logger.warn('[SkillsManager] Already initialized');
      return;
    }
    try {
      this.skills = SkillsManager.entriesOf(await getSkillConfigRepository().findAllSkills());
      this.initialized = true;
      logger.info(`[SkillsManager] Initialized with ${this.skills.size} skills`);
    } catch (error) {
      logger.error('[SkillsManager] Failed to initialize:', error);
      throw error;
    }
  }

  isInitialized(): boolean {
    return this.initialized;
  }

  getAllSkillMetas(): SkillMeta[] {
    return Array.from(this.skills.values(), (e) => e.L1);
  }

  getEnabledSkills(): SkillMeta[] {
    return this.getAllSkillMetas().filter((m) => m.enabled);
  }

  async reload(): Promise<void> {
    try {
      this.skills = SkillsManager.entriesOf(await getSkillConfigRepository().findAllSkills());
      logger.info(`[SkillsManager] Reloaded with ${this.skills.size} skills`);
    } catch (error) {
      logger.error('[SkillsManager] Failed to reload:', error);
      throw error;
    }
  }

  async loadInstructions(folder: string): Promise<string | null> {
    const entry = this.skills.get(folder);
    if (!entry) {
      logger.warn(`[SkillsManager] Skill not found: ${folder}`);
      return null;
    }
    if (entry.L2 === '') {
      try {
        const skill = await getSkillConfigRepository().findSkillBySlug(folder);
        if (skill) entry.L2 = skill.instructions;
      } catch (error) {
        logger.error(`[SkillsManager] Failed to load instructions for ${folder}:`, error);
        return null;
      }
    }
    return entry.L2;
  }

  async loadAllReferences(folder: string): Promise<Map<string, string>> {
    const entry = this.skills.get(folder);
    if (!entry) return new Map();
    if (entry.L3.size === 0) {
      const skill = await getSkillConfigRepository().findSkillBySlug(folder);
      for (const [name, text] of Object.entries(skill?.references ?? {})) entry.L3.set(name, text);
    }
    return entry.L3;
  }

  async registerSkill(registration: SkillRegistration): Promise<Skill | null> {
    try {
      const now = new Date().toISOString();
      // A name with no Latin letters or digits slugifies to nothing; it still needs a folder.
      const slug = registration.slug || slugify(registration.name) || `skill_${Date.now()}`;
      const meta: SkillMeta = {
        id: slug,
        slug,
        name: registration.name,
        description: registration.description,
        version: '1.0.0',
        author: registration.author,
        tags: registration.tags ?? [],
        tools: registration.tools ?? [],
        enabled: true,
        createdAt: now,
        updatedAt: now,
      };
      const references = new Map(Object.entries(registration.references ?? {}));
      const skill: Skill = { meta, instructions: registration.instructions, references: Object.fromEntries(references) };
      await getSkillConfigRepository().saveSkill(skill);
      this.skills.set(slug, { L1: meta, L2: registration.instructions, L3: references });
      logger.info(`[SkillsManager] Skill registered: ${registration.name} (${slug})`);
      return skill;
    } catch (error) {
      logger.error('[SkillsManager] Failed to register skill:', error);
      return null;
    }
  }

  async toggleSkill(folder: string, enabled: boolean): Promise<boolean> {
    const entry = this.skills.get(folder);
    if (!entry) return false;
    try {
      entry.L1 = { ...entry.L1, enabled, updatedAt: new Date().toISOString() };
      await getSkillConfigRepository().toggleSkillEnabled(folder, enabled);
      logger.info(`[SkillsManager] Skill ${folder} ${enabled ? 'enabled' : 'disabled'}`);
      return true;
    } catch (error) {
      logger.error(`[SkillsManager] Failed to toggle skill ${folder}:`, error);
      return false;
    }
  }
}

let instance: SkillsManager | undefined;

export function getSkillsManager(): SkillsManager {
  instance ??= new SkillsManager();
  return instance;
}

/** A fresh manager for the next caller; tests only. */
export function resetSkillsManagerForTests(): void {
  instance = undefined;
}
