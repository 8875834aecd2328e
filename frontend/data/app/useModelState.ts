// The model list and the selected model for the component that uses it (the root).
import { useCallback, useEffect, useRef, useState } from 'react';
import { handleError } from '../errors/ErrorHandlingService';
import { modelOrchestration } from '../models/ModelOrchestration';
import type { AddModelInput, ModelRecord } from '../models/types';

function report(err: unknown, action: string): void {
  handleError(err, { showToast: false, logToConsole: true, context: { source: 'useModelState', action } });
}

export interface ModelState {
  models: ModelRecord[];
  activeModelId: string | null;
  refreshModels(): Promise<void>;
  refreshModelsAfterAdd(): Promise<void>;
  refreshModelsAfterDelete(): Promise<void>;
  addModel(input: AddModelInput): Promise<void>;
  deleteModel(id: string): Promise<void>;
  selectModel(id: string): Promise<void>;
  getActiveModel(): ModelRecord | undefined;
  getModelById(id: string): ModelRecord | undefined;
}

export function useModelState(): ModelState {
  const [state, setState] = useState<{ models: ModelRecord[]; activeModelId: string | null }>({
    models: [],
    activeModelId: null,
  });
  const selectionRead = useRef(false);

  useEffect(() => {
    if (selectionRead.current) return;
    selectionRead.current = true;
    modelOrchestration.getSelectedModelId().then(
      (id) => {
        if (id) setState((s) => ({ ...s, activeModelId: id }));
      },
      (err) => report(err, 'loadModelSelection'),
    );
  }, []);

  const reread = useCallback(async (action: string) => {
    try {
      const models = await modelOrchestration.getAllModels();
      const stored = await modelOrchestration.getSelectedModelId();
      const activeModelId = stored && models.some((m) => m.id === stored) ? stored : null;
      setState({ models, activeModelId });
    } catch (err) {
      report(err, action);
    }
  }, []);

  const refreshModels = useCallback(() => reread('refreshModels'), [reread]);
  const refreshModelsAfterAdd = useCallback(() => reread('refreshModelsAfterAdd'), [reread]);
  const refreshModelsAfterDelete = useCallback(() => reread('refreshModelsAfterDelete'), [reread]);

  const addModel = useCallback(
    async (input: AddModelInput) => {
      try {
        await modelOrchestration.addModel(input);
      } catch (err) {
        report(err, 'addModel');
        throw err;
      }
      await refreshModelsAfterAdd();
    },
    [refreshModelsAfterAdd],
  );

  const deleteModel = useCallback(
    async (id: string) => {
      try {
        if ((await modelOrchestration.getSelectedModelId()) === id) await modelOrchestration.clearSelectedModelId();
        await modelOrchestration.deleteModel(id);
      } catch (err) {
        report(err, 'deleteModel');
        throw err;
      }
      await refreshModelsAfterDelete();
    },
    [refreshModelsAfterDelete],
  );

  const selectModel = useCallback(async (id: string) => {
    try {
      await modelOrchestration.selectModel(id);
      setState((s) => ({ ...s, activeModelId: id }));
    } catch (err) {
      report(err, 'selectModel');
    }
  }, []);

  const { models, activeModelId } = state;
  const getActiveModel = useCallback(
    () => (activeModelId ? models.find((m) => m.id === activeModelId) : undefined),
    [models, activeModelId],
  );
  const getModelById = useCallback((id: string) => models.find((m) => m.id === id), [models]);

  return {
    models,
    activeModelId,
    refreshModels,
    refreshModelsAfterAdd,
    refreshModelsAfterDelete,
    addModel,
    deleteModel,
    selectModel,
    getActiveModel,
    getModelById,
  };
}
