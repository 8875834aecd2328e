// SKILL.md: a YAML front matter between two "---" lines, then the Markdown instructions.
import YAML from 'yaml';
import { createLogger } from '../../data/logging/logger';
import type { SkillFrontmatter } from './types';

const logger = createLogger('SkillParser');

const FRONTMATTER = /^---\s*\n([\s\S]*?)\n---\s*\n([\s\S]*)$/;

const messageOf = (error: unknown) => (error instanceof Error && error.message ? error.message : 'Unknown error');

function readYaml(text: string): unknown {
  // The trailing line break lets the last line's CR count as part of its line end.
  const value: unknown = YAML.parse(`${text}\n`, { version: '1.2', schema: 'core', uniqueKeys: true, logLevel: 'error' });
  if (value === null || value === undefined) throw new Error('Front matter holds no value');
  return value;
}

export function parseSkillMd(text: string): { frontmatter: SkillFrontmatter; body: string } {
  const match = FRONTMATTER.exec(text);
  if (!match) {
    logger.warn('[SkillParser] No YAML frontmatter found, treating as plain content');
    return {
      frontmatter: {
        name: 'Untitled Skill',
        slug: `skill_${Date.now()}`,
        version: '1.0.0',
        description: 'No description provided',
      } as SkillFrontmatter,
      body: text.trim(),
    };
  }
  const body = match[2].trim();
  let data: unknown;
  try {
    data = readYaml(match[1]);
  } catch (error) {
    logger.error('[SkillParser] Failed to parse YAML frontmatter:', error);
    throw new Error(`Invalid YAML frontmatter: ${messageOf(error)}`, { cause: error });
  }
  // A text, a number or a list has no keys: every field then takes its default.
  const fields = data !== null && typeof data === 'object' && !Array.isArray(data) ? (data as Record<string, unknown>) : {};
  const optional = (key: 'author' | 'homepage' | 'metadata') => (key in fields ? { [key]: fields[key] } : {});
  const frontmatter = {
    name: fields.name || 'Untitled Skill',
    slug: fields.slug || `skill_${Date.now()}`,
    version: fields.version || '1.0.0',
    description: fields.description || 'No description provided',
    ...optional('author'),
    tags: fields.tags || [],
    tools: fields.tools || [],
    ...optional('homepage'),
    ...optional('metadata'),
  } as SkillFrontmatter;
  logger.info(`[SkillParser] Parsed skill: ${frontmatter.name} (${frontmatter.slug})`);
  return { frontmatter, body };
}

export function generateSkillMd(frontmatter: Partial<SkillFrontmatter>, body: string): string {
  let yaml: string;
  try {
    yaml = YAML.stringify(frontmatter, {
      defaultKeyType: 'PLAIN',
      defaultStringType: 'QUOTE_DOUBLE',
      indent: 2,
      indentSeq: true,
      lineWidth: 80,
    });
  } catch (error) {
    logger.error('[SkillParser] Failed to generate YAML frontmatter:', error);
    throw new Error(`Failed to generate SKILL.md: ${messageOf(error)}`, { cause: error });
  }
  return `---\n${yaml}---\n\n${body}`;
}

export function slugify(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9\s-]/g, '')
    .replace(/\s+/g, '-')
    .replace(/-+/g, '-')
    .replace(/^-/, '')
    .replace(/-$/, '');
}
