// The tools "list_skills" and "get_skill_info": the model lists the installed skills and reads a
// skill's instructions and references. Every call reloads the shared catalogue first.
import { createLogger, type TaggedLogger } from '../../data/logging/logger';
import { BaseToolPlugin, errorMessage } from '../../agent/tools/BaseToolPlugin';
import { ToolCategory, type ToolDefinition, type ToolResult } from '../../agent/tools/types';
import { getSkillsManager } from './SkillsManager';

const logger = createLogger('SkillsPlugin');

const LIST_SKILLS: ToolDefinition = {
  type: 'function',
  function: {
    name: 'list_skills',
    description: [
      'List all available skills in the system.',
      '',
      'Use this tool to discover what skills are available before calling get_skill_info.',
      'Each skill includes name, slug, description, and tags.',
    ].join('\n'),
    parameters: { type: 'object', properties: {} },
  },
};

const GET_SKILL_INFO: ToolDefinition = {
  type: 'function',
  function: {
    name: 'get_skill_info',
    description: [
      'Get detailed instructions for a specific skill following Quillstone standard format.',
      '',
      'Use this tool when:',
      "1. User's task matches a skill description",
      '2. You need to know how to execute a specific skill',
      '3. You want to understand the workflow and best practices for a skill',
      '',
      'This tool returns the full skill instructions including:',
      '- Goals and objectives',
      '- Step-by-step workflow',
      '- Output format requirements',
      '- Important notes and caveats',
      '- Reference materials (if available)',
    ].join('\n'),
    parameters: {
      type: 'object',
      properties: {
        skill_name: {
          type: 'string',
          description: 'Name or slug of the skill to get detailed instructions for (e.g., "code-review", "document-writing")',
        },
        include_references: { type: 'boolean', description: 'Whether to include reference materials. Default: false' },
      },
      required: ['skill_name'],
    },
  },
};

async function freshCatalogue() {
  const manager = getSkillsManager();
  if (manager.isInitialized()) await manager.reload();
  else await manager.initialize();
  return manager;
}

export class SkillsPlugin extends BaseToolPlugin {
  readonly name = 'skills';
  readonly description = 'Skills management tools following Quillstone standard format';
  protected override readonly logger: TaggedLogger = logger;

  constructor() {
    super();
    this.registerTool(LIST_SKILLS, () => this.handleListSkills(), ToolCategory.ORCHESTRATION);
    this.registerTool(GET_SKILL_INFO, (args) => this.handleGetSkillInfo(args), ToolCategory.ORCHESTRATION);
  }

  protected override async onInitialize(): Promise<void> {
    logger.info('[SkillsPlugin] Plugin initialized');
  }

  async handleListSkills(): Promise<ToolResult> {
    logger.info('[SkillsPlugin] Listing all skills');
    try {
      const manager = await freshCatalogue();
      const skills = manager.getAllSkillMetas().map((s) => ({
        name: s.name,
        slug: s.slug,
        description: s.description,
        version: s.version,
        tags: s.tags,
        tools: s.tools,
        enabled: s.enabled,
      }));
      logger.info(`[SkillsPlugin] Listed ${skills.length} skills`);
      return { success: true, result: { count: skills.length, skills } };
    } catch (error) {
      logger.error('[SkillsPlugin] Error listing skills', error);
      return { success: false, result: null, error: `Error listing skills: ${errorMessage(error)}` };
    }
  }

  async handleGetSkillInfo(args: unknown): Promise<ToolResult> {
    const params = (args !== null && typeof args === 'object' ? args : {}) as Record<string, unknown>;
    const skillName = params.skill_name as string;
    const includeReferences = params.include_references ?? false;
    logger.info(`[SkillsPlugin] Getting skill info: ${skillName}`);
    try {
      const manager = await freshCatalogue();
      const metas = manager.getAllSkillMetas();
      const skill = metas.find((m) => m.name === skillName || m.slug === skillName);
      if (!skill) {
        logger.warn(`[SkillsPlugin] Skill not found: ${skillName}`);
        const available = metas.map((m) => m.name).join(', ');
        return { success: false, result: null, error: `Skill "${skillName}" not found. Available skills: ${available}` };
      }
      const instructions = await manager.loadInstructions(skill.slug);
      if (!instructions) {
        logger.warn(`[SkillsPlugin] Failed to load instructions for skill: ${skillName}`);
        return { success: false, result: null, error: `Failed to load instructions for skill "${skillName}"` };
      }
      const result: Record<string, unknown> = {
        skill_name: skill.name,
        slug: skill.slug,
        description: skill.description,
        version: skill.version,
        tools: skill.tools,
        tags: skill.tags,
        instructions,
      };
      if (includeReferences) {
        const references = await manager.loadAllReferences(skill.slug);
        if (references.size > 0) result.references = Object.fromEntries(references);
      }
      logger.info(`[SkillsPlugin] Skill info loaded: ${skillName}`);
      return { success: true, result };
    } catch (error) {
      logger.error(`[SkillsPlugin] Error getting skill info: ${skillName}`, error);
      return { success: false, result: null, error: `Error getting skill info: ${errorMessage(error)}` };
    }
  }
}
