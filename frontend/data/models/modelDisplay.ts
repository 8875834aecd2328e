// Logo path and display name of a registered model.
import type { ModelRecord } from './types';

const LOGOS: Record<string, string> = {
  kimi: '/kimi.png',
  deepseek: '/deepseek.png',
  glm: '/glm.png',
  minimax: '/minimax.png',
  qwen: '/qwen.png',
};

export const DEFAULT_MODEL_LOGO = '/model-logo.png';

export function getModelLogo(record: Partial<Pick<ModelRecord, 'id' | 'provider' | 'modelName'>>): string {
  return LOGOS[(record.provider ?? '').toLowerCase()] ?? DEFAULT_MODEL_LOGO;
}

export function getModelDisplayName(record: Partial<Pick<ModelRecord, 'name' | 'provider' | 'modelName'>>): string {
  const { name, provider, modelName } = record;
  if (name) return name;
  if (provider && modelName) return `${provider} - ${modelName}`;
  if (modelName) return modelName;
  return provider ?? '';
}
