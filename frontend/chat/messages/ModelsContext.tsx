import { createContext, useContext, useMemo, type ReactNode } from 'react';
import type { ModelRecord } from '../../data/models/types';

export interface ModelsContextValue {
  models: ModelRecord[];
  getModelById: (id: string) => ModelRecord | undefined;
}

const ModelsContext = createContext<ModelsContextValue>({ models: [], getModelById: () => undefined });

export function ModelsProvider({ models, children }: { models: ModelRecord[]; children?: ReactNode }) {
  const value = useMemo<ModelsContextValue>(() => ({ models, getModelById: (id: string) => models.find((m) => m.id === id) }), [models]);
  return <ModelsContext.Provider value={value}>{children}</ModelsContext.Provider>;
}

export function useModels(): ModelsContextValue {
  return useContext(ModelsContext);
}
