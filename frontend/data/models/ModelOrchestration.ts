// The one model service: registered models and the selected model.
import { handleError } from '../errors/ErrorHandlingService';
import { generateId } from '../utils/ids';
import { getModelLogo } from './modelDisplay';
import { modelStorage } from './ModelStorage';
import type { AddModelInput, ModelRecord } from './types';

function report(err: unknown, action: string): void {
  handleError(err, { showToast: false, logToConsole: true, context: { source: 'ModelOrchestration', action } });
}

export class ModelOrchestration {
  async getAllModels(): Promise<ModelRecord[]> {
    try {
      return await modelStorage.loadUserModels();
    } catch (err) {
      report(err, 'getAllModels');
      return [];
    }
  }

  async addModel(input: AddModelInput): Promise<ModelRecord> {
    try {
      const id = generateId('model');
      const record: ModelRecord = {
        id,
        name: input.modelName,
        provider: input.provider,
        modelName: input.modelName,
        apiKey: input.apiKey,
        baseUrl: input.baseUrl,
        logo: getModelLogo({ id, provider: input.provider, modelName: input.modelName }),
        createdAt: new Date(),
      };
      await modelStorage.saveModel(record);
      return record;
    } catch (err) {
      report(err, 'addModel');
      throw err;
    }
  }

  async deleteModel(id: string): Promise<boolean> {
    try {
      await modelStorage.deleteModel(id);
      if ((await modelStorage.getSelectedModelId()) === id) await modelStorage.clearSelectedModelId();
      return true;
    } catch (err) {
      report(err, 'deleteModel');
      throw err;
    }
  }

  async selectModel(id: string): Promise<void> {
    try {
      await modelStorage.saveSelectedModelId(id);
    } catch (err) {
      report(err, 'selectModel');
      throw err;
    }
  }

  async getSelectedModelId(): Promise<string | null> {
    try {
      return await modelStorage.getSelectedModelId();
    } catch (err) {
      report(err, 'getSelectedModelId');
      throw err;
    }
  }

  async getSelectedModel(): Promise<ModelRecord | null> {
    try {
      const id = await modelStorage.getSelectedModelId();
      if (!id) return null;
      return (await this.getAllModels()).find((m) => m.id === id) ?? null;
    } catch (err) {
      report(err, 'getSelectedModel');
      return null;
    }
  }

  async clearSelectedModelId(): Promise<void> {
    try {
      await modelStorage.clearSelectedModelId();
    } catch (err) {
      report(err, 'clearSelectedModelId');
      throw err;
    }
  }

  async validateActiveModel(activeId: string | null, models: ModelRecord[]): Promise<string | null> {
    if (activeId && !models.some((m) => m.id === activeId)) {
      await this.clearSelectedModelId();
      return null;
    }
    return activeId;
  }
}

export const modelOrchestration = new ModelOrchestration();

export function getModelOrchestration(): ModelOrchestration {
  return modelOrchestration;
}
