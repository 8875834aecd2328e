// What every agent run gets besides call_model: the plugins of the other subsystems, in the
// order they are registered, the enabled skills for the system prompts and what the business
// tools are handed. Each subsystem adds its plugin here as one entry; importing this registers them.
import { registerRunPlugins } from '../agent/tools/runPlugins';
import type { BaseToolPlugin } from '../agent/tools/BaseToolPlugin';
import type { PromptSkill } from '../agent/prompts/promptTemplates';
import { BusinessToolsPlugin } from '../knowledge/BusinessToolsPlugin';
import { businessDependencies } from '../knowledge/businessDependencies';
import { LocalFileSystemPlugin } from '../knowledge/localFileSystem/LocalFileSystemPlugin';
import { getMCPPlugin } from '../extensions/mcp/MCPPlugin';
import { MissionPlugin } from '../missions/MissionPlugin';
import { getSkillsManager } from '../extensions/skills/SkillsManager';
import { SkillsPlugin } from '../extensions/skills/SkillsPlugin';

/** Plugins after "agi-tools", in registration order; new per run unless shared. */
export function createRunPlugins(): BaseToolPlugin[] {
  return [new BusinessToolsPlugin(), new LocalFileSystemPlugin(), getMCPPlugin(), new MissionPlugin(), new SkillsPlugin()];
}

/** The enabled skills as the prompts list them. */
export async function loadEnabledSkills(): Promise<PromptSkill[]> {
  const manager = getSkillsManager();
  if (!manager.isInitialized()) await manager.initialize();
  return manager.getEnabledSkills().map((s) => ({ name: s.name, description: s.description }));
}

registerRunPlugins({ create: createRunPlugins, loadSkills: loadEnabledSkills, businessDependencies });
