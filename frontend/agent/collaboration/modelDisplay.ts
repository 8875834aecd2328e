// Display marks of models and providers for the collaboration panel.

export interface ModelDisplayEntry {
  provider: string;
  name: string;
  color: string;
  icon: string;
  iconUrl?: string;
}

type ProviderRow = Omit<ModelDisplayEntry, 'provider'>;

export const providerDisplayInfo: Record<string, ProviderRow> = {
  openai: { name: 'OpenAI', color: '#10a37f', icon: '\u{1F916}', iconUrl: '/openai.png' },
  anthropic: { name: 'Anthropic', color: '#d4a574', icon: '\u{1F7E3}', iconUrl: '/claude.png' },
  deepseek: { name: 'DeepSeek', color: '#4f46e5', icon: '\u{1F52E}', iconUrl: '/deepseek.png' },
  google: { name: 'Google', color: '#4285f4', icon: '\u{1F537}', iconUrl: '/gemini.png' },
  meta: { name: 'Meta', color: '#0668e1', icon: '\u{1F999}' },
  mistral: { name: 'Mistral', color: '#ff7000', icon: '\u{1F32A}\u{FE0F}' },
  qwen: { name: 'Qwen', color: '#ff6a00', icon: '\u{1F4DA}', iconUrl: '/qwen.png' },
  kimi: { name: 'Kimi', color: '#00b4ff', icon: '\u{1F319}', iconUrl: '/kimi.png' },
  glm: { name: 'ChatGLM', color: '#1a56db', icon: '\u{1F539}', iconUrl: '/glm.png' },
  minimax: { name: 'MiniMax', color: '#ff0050', icon: '\u{1F534}', iconUrl: '/minimax.png' },
  custom: { name: 'Custom', color: '#6b7280', icon: '\u{1F916}' },
};

const MODEL_ROWS: Array<[key: string, provider: string, name: string]> = [
  ['gpt-4o', 'openai', 'GPT-4o'],
  ['gpt-4o-mini', 'openai', 'GPT-4o Mini'],
  ['gpt-4-turbo', 'openai', 'GPT-4 Turbo'],
  ['gpt-4', 'openai', 'GPT-4'],
  ['gpt-3.5-turbo', 'openai', 'GPT-3.5'],
  ['claude-3-5-sonnet', 'anthropic', 'Claude 3.5 Sonnet'],
  ['claude-3-5-sonnet-20241022', 'anthropic', 'Claude 3.5 Sonnet'],
  ['claude-3-opus', 'anthropic', 'Claude 3 Opus'],
  ['claude-3-sonnet', 'anthropic', 'Claude 3 Sonnet'],
  ['claude-3-haiku', 'anthropic', 'Claude 3 Haiku'],
  ['deepseek-chat', 'deepseek', 'DeepSeek Chat'],
  ['deepseek-reasoner', 'deepseek', 'DeepSeek R1'],
  ['deepseek-r1', 'deepseek', 'DeepSeek R1'],
  ['gemini-pro', 'google', 'Gemini Pro'],
  ['gemini-ultra', 'google', 'Gemini Ultra'],
  ['llama-3', 'meta', 'Llama 3'],
  ['llama-2', 'meta', 'Llama 2'],
  ['mistral-large', 'mistral', 'Mistral Large'],
  ['mistral-medium', 'mistral', 'Mistral Medium'],
  ['qwen', 'qwen', 'Qwen'],
  ['qwen-max', 'qwen', 'Qwen Max'],
  ['qwen-plus', 'qwen', 'Qwen Plus'],
  ['kimi', 'kimi', 'Kimi'],
  ['kimi-chat', 'kimi', 'Kimi Chat'],
  ['glm', 'glm', 'ChatGLM'],
  ['glm-4', 'glm', 'GLM-4'],
  ['chatglm', 'glm', 'ChatGLM'],
  ['minimax', 'minimax', 'MiniMax'],
  ['abab', 'minimax', 'MiniMax'],
];

export const modelDisplayInfo: Record<string, ModelDisplayEntry> = Object.fromEntries(
  MODEL_ROWS.map(([key, provider, name]) => [key, { provider, ...providerDisplayInfo[provider], name }]),
);

const providerEntries: Record<string, ModelDisplayEntry> = Object.fromEntries(
  Object.entries(providerDisplayInfo).map(([provider, row]) => [provider, { provider, ...row }]),
);

const KEYWORDS: Array<[string[], string]> = [
  [['gpt', 'openai'], 'openai'],
  [['claude', 'anthropic'], 'anthropic'],
  [['deepseek'], 'deepseek'],
  [['gemini', 'google'], 'google'],
  [['llama', 'meta'], 'meta'],
  [['mistral'], 'mistral'],
  [['qwen', 'alibaba'], 'qwen'],
  [['kimi', 'moonshot'], 'kimi'],
  [['glm', 'zhipu'], 'glm'],
  [['minimax'], 'minimax'],
];

export function getModelDisplayInfo(modelName?: string | null): ModelDisplayEntry {
  if (!modelName) return providerEntries.custom;
  const exact = modelDisplayInfo[modelName];
  if (exact && Object.prototype.hasOwnProperty.call(modelDisplayInfo, modelName)) return exact;
  const lower = modelName.toLowerCase();
  for (const [key] of MODEL_ROWS) {
    if (lower.includes(key) || key.includes(lower)) return modelDisplayInfo[key];
  }
  for (const [words, provider] of KEYWORDS) {
    if (words.some((w) => lower.includes(w))) return providerEntries[provider];
  }
  return providerEntries.custom;
}
