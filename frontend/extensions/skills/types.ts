// Records of the installed skills: the front matter of SKILL.md, a skill as the storage reports it,
// and the index of skill folders.

export interface SkillFrontmatter {
  name: string;
  slug: string;
  version: string;
  description: string;
  author?: string;
  tags: string[];
  tools: string[];
  homepage?: string;
  metadata?: unknown;
}

export interface SkillMeta {
  id: string;
  slug: string;
  name: string;
  description: string;
  version: string;
  author?: string;
  tags: string[];
  tools: string[];
  enabled: boolean;
  createdAt: string;
  updatedAt: string;
}

export interface Skill {
  meta: SkillMeta;
  instructions: string;
  references?: Record<string, string>;
}

export interface SkillsIndex {
  version: string;
  skills: string[];
  updatedAt: string;
}

/** Reference files a skill folder may hold beside SKILL.md, in the order they are read and answered. */
export const REFERENCE_NAMES = ['boundaries', 'learning', 'memory', 'operations', 'reflections', 'setup', 'scaling'] as const;

/**
 * A skill folder name is one path component: it becomes part of storage keys and host paths, so
 * anything that could name another folder (empty, ".", "..", a separator, NUL) is refused.
 */
export function isSafeFolderName(name: unknown): name is string {
  return typeof name === 'string' && name !== '' && name !== '.' && name !== '..' && !/[\\/\0]/.test(name);
}
