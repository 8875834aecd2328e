// The per-device model table models/models.json, the selected-model value beside it, and
// the protection of API keys on their way to and from the file.
import { handleError } from '../errors/ErrorHandlingService';
import { BaseRepository } from '../storage/BaseRepository';
import { isProtectedSecret, storageProvider } from '../storage/HostStorageProvider';
import type { ModelRecord } from './types';

const SELECTED_MODEL_SUBKEY = 'selected_model_id';

function report(err: unknown, action: string, extra: Record<string, unknown> = {}): void {
  handleError(err, {
    showToast: false,
    logToConsole: true,
    context: { source: 'ModelRepository', action, ...extra },
  });
}

export class ModelRepository extends BaseRepository<ModelRecord> {
  protected getStoragePath(): string {
    return 'models';
  }

  protected getTableName(): string {
    return 'models.json';
  }

  protected async encodeRecords(records: ModelRecord[]): Promise<ModelRecord[]> {
    return Promise.all(
      records.map(async (r) =>
        typeof r.apiKey === 'string' && r.apiKey !== '' && !isProtectedSecret(r.apiKey)
          ? { ...r, apiKey: await storageProvider.protectSecret(r.apiKey) }
          : r,
      ),
    );
  }

  protected async decodeRecords(records: ModelRecord[]): Promise<ModelRecord[]> {
    return Promise.all(
      records.map(async (r) => {
        if (!isProtectedSecret(r.apiKey)) return r;
        try {
          return { ...r, apiKey: await storageProvider.revealSecret(r.apiKey) };
        } catch (err) {
          report(err, 'decodeRecords', { id: r.id });
          return { ...r, apiKey: '' };
        }
      }),
    );
  }

  async getSelectedModelId(): Promise<string | null> {
    try {
      return await storageProvider.loadRaw(await this.buildKey(SELECTED_MODEL_SUBKEY));
    } catch (err) {
      report(err, 'getSelectedModelId');
      return null;
    }
  }

  async saveSelectedModelId(modelId: string): Promise<void> {
    try {
      await storageProvider.saveRaw(await this.buildKey(SELECTED_MODEL_SUBKEY), modelId);
    } catch (err) {
      report(err, 'saveSelectedModelId', { modelId });
      throw err;
    }
  }

  async clearSelectedModelId(): Promise<void> {
    try {
      await storageProvider.deleteRaw(await this.buildKey(SELECTED_MODEL_SUBKEY));
    } catch (err) {
      report(err, 'clearSelectedModelId');
      throw err;
    }
  }

  async getUserModelsCount(): Promise<number> {
    try {
      return (await this.findAll()).length;
    } catch (err) {
      report(err, 'getUserModelsCount');
      return 0;
    }
  }
}

export const modelRepository = new ModelRepository();
