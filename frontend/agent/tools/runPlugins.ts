// What every agent run gets besides call_model, from the subsystems above the agent: their
// plugins, the enabled skills for the system prompts and what the business tools are handed.
// The application root registers them once; until then a run has the agent's own tools only.
import type { BaseToolPlugin } from './BaseToolPlugin';
import type { PromptSkill } from '../prompts/promptTemplates';

export interface RunPlugins {
  /** Plugins after "agi-tools", in registration order; new per run unless shared. */
  create(): BaseToolPlugin[];
  /** The enabled skills as the prompts list them. */
  loadSkills(): Promise<PromptSkill[]>;
  /** Handed to the "business-tools" plugin of every run. */
  businessDependencies?: unknown;
}

let registered: RunPlugins = { create: () => [], loadSkills: async () => [] };

export function registerRunPlugins(plugins: RunPlugins): void {
  registered = plugins;
}

export function createRunPlugins(): BaseToolPlugin[] {
  return registered.create();
}

export function loadEnabledSkills(): Promise<PromptSkill[]> {
  return registered.loadSkills();
}

export function runBusinessDependencies(): unknown {
  return registered.businessDependencies;
}
