// What every agent run gets besides call_model: the plugins of the other subsystems, in the
// order they are registered, and the enabled skills for the system prompts. Each subsystem
// adds its plugin here as one entry.
import type { BaseToolPlugin } from './BaseToolPlugin';
import type { PromptSkill } from '../prompts/promptTemplates';
import { BusinessToolsPlugin } from '../../knowledge/BusinessToolsPlugin';
import { LocalFileSystemPlugin } from '../../knowledge/localFileSystem/LocalFileSystemPlugin';
import { getMCPPlugin } from '../../extensions/mcp/MCPPlugin';
import { MissionPlugin } from '../../missions/MissionPlugin';
import { getSkillsManager } from '../../extensions/skills/SkillsManager';
import { SkillsPlugin } from '../../extensions/skills/SkillsPlugin';

/** Plugins after "agi-tools", in registration order; new per run unless shared. */
export function createRunPlugins(): BaseToolPlugin[] {
  return [
    new BusinessToolsPlugin(),
    new LocalFileSystemPlugin(),
    getMCPPlugin(),
    new MissionPlugin(),
    new SkillsPlugin(),
  ];
}

/** The enabled skills as the prompts list them. */
export async function loadEnabledSkills(): Promise<PromptSkill[]> {
  const manager = getSkillsManager();
  if (!manager.isInitialized()) await manager.initialize();
  return manager.getEnabledSkills().map((s) => ({ name: s.name, description: s.description }));
}
