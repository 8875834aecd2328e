// Stamps the device identifier on saved models and turns failures into reports and fallbacks.
import { errorHandlers } from '../errors/errorHandlers';
import { KeyBuilder } from '../storage/KeyBuilder';
import { modelRepository } from './ModelRepository';
import type { ModelRecord } from './types';

const report = (err: unknown, action: string) => errorHandlers.models.storageLoadFailed(err, action);

export class ModelStorage {
  private readonly keyBuilder = new KeyBuilder();

  getUserId(): Promise<string> {
    return this.keyBuilder.getUserId();
  }

  async loadUserModels(): Promise<ModelRecord[]> {
    try {
      return await modelRepository.findAll();
    } catch (err) {
      report(err, 'loadUserModels');
      return [];
    }
  }

  async loadModel(id: string): Promise<ModelRecord | null> {
    try {
      return await modelRepository.findById(id);
    } catch (err) {
      report(err, 'loadModel');
      return null;
    }
  }

  async saveModel(record: ModelRecord): Promise<void> {
    try {
      await modelRepository.save({ ...record, userId: await this.getUserId() });
    } catch (err) {
      report(err, 'saveModel');
      throw err;
    }
  }

  async saveModels(records: ModelRecord[]): Promise<void> {
    try {
      const userId = await this.getUserId();
      await modelRepository.saveAll(records.map((r) => ({ ...r, userId })));
    } catch (err) {
      report(err, 'saveModels');
      throw err;
    }
  }

  async deleteModel(id: string): Promise<boolean> {
    try {
      await modelRepository.delete(id);
      return true;
    } catch (err) {
      report(err, 'deleteModel');
      throw err;
    }
  }

  getUserModelsCount(): Promise<number> {
    return modelRepository.getUserModelsCount();
  }

  async getSelectedModelId(): Promise<string | null> {
    try {
      return await modelRepository.getSelectedModelId();
    } catch (err) {
      report(err, 'getSelectedModelId');
      return null;
    }
  }

  async saveSelectedModelId(id: string): Promise<void> {
    try {
      await modelRepository.saveSelectedModelId(id);
    } catch (err) {
      report(err, 'saveSelectedModelId');
      throw err;
    }
  }

  async clearSelectedModelId(): Promise<void> {
    try {
      await modelRepository.clearSelectedModelId();
    } catch (err) {
      report(err, 'clearSelectedModelId');
      throw err;
    }
  }
}

export const modelStorage = new ModelStorage();

export function getModelStorage(): ModelStorage {
  return modelStorage;
}
