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

// The root may hand a loader instead, so the plugins' code arrives with the first run, not at start-up.
let loader: (() => Promise<unknown>) | null = null;
let loading: Promise<void> | null = null;

export function registerRunPluginsLoader(load: () => Promise<unknown>): void {
  loader = load;
  loading = null;
}

/** Resolves once the registered loader has run; a failed load is tried again by the next run. */
export function runPluginsLoaded(): Promise<void> {
  if (!loader) return Promise.resolve();
  loading ??= loader().then(
    () => undefined,
    (error: unknown) => {
      loading = null;
      throw error;
    },
  );
  return loading;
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
