// The six provider presets, the model names the add form offers, and the base-address hook.
import { useEffect, useRef } from 'react';

export const ModelProvider = {
  OPENAI: 'OpenAI',
  KIMI: 'Kimi',
  DEEPSEEK: 'DeepSeek',
  GEMINI: 'Gemini',
  GLM: 'GLM',
  MINIMAX: 'MiniMax',
} as const;

export type ModelProviderValue = (typeof ModelProvider)[keyof typeof ModelProvider];

export interface ProviderConfig {
  baseUrl: string;
  endpoint?: string;
  extraBody?: Record<string, unknown>;
}

export const providerConfigs: Record<ModelProviderValue, ProviderConfig> = {
  [ModelProvider.OPENAI]: { baseUrl: 'https://api.openai.com/v1' },
  [ModelProvider.KIMI]: { baseUrl: 'https://api.moonshot.cn/v1' },
  [ModelProvider.DEEPSEEK]: { baseUrl: 'https://api.deepseek.com' },
  // Gemini's chat-completions dialect lives under /openai below its versioned base.
  [ModelProvider.GEMINI]: {
    baseUrl: 'https://generativelanguage.googleapis.com/v1beta',
    endpoint: '/openai/chat/completions',
  },
  [ModelProvider.GLM]: { baseUrl: 'https://open.bigmodel.cn/api/paas/v4' },
  [ModelProvider.MINIMAX]: {
    baseUrl: 'https://api.minimax.chat/v1/text',
    endpoint: '/chatcompletion_v2',
    extraBody: { reasoning_split: true },
  },
};

export const defaultModels: Record<ModelProviderValue, string[]> = {
  [ModelProvider.OPENAI]: ['gpt-5.2', 'gpt-5.1'],
  [ModelProvider.KIMI]: ['kimi-k2.5'],
  [ModelProvider.DEEPSEEK]: ['deepseek-chat', 'deepseek-coder', 'deepseek-v3', 'deepseek-reasoner'],
  [ModelProvider.GEMINI]: ['gemini-2.5-pro', 'gemini-2.5-flash', 'gemini-2.0-flash'],
  [ModelProvider.GLM]: ['glm-5', 'glm-4.7', 'glm-4.7-flash'],
  [ModelProvider.MINIMAX]: ['MiniMax-M2.5'],
};

/** The preset whose provider value equals the given one ignoring case. */
export function findProviderConfig(provider: string | undefined | null): ProviderConfig | undefined {
  if (!provider) return undefined;
  const wanted = provider.toLowerCase();
  const key = (Object.keys(providerConfigs) as ModelProviderValue[]).find((k) => k.toLowerCase() === wanted);
  return key ? providerConfigs[key] : undefined;
}

/** Fills the base address whenever a new, non-empty provider is chosen. */
export function useProviderBaseUrl(provider: string, setBaseUrl: (url: string) => void): void {
  const last = useRef<string | null>(null);
  useEffect(() => {
    if (!provider || provider === last.current) return;
    last.current = provider;
    setBaseUrl(providerConfigs[provider as ModelProviderValue]?.baseUrl ?? '');
  }, [provider, setBaseUrl]);
}
