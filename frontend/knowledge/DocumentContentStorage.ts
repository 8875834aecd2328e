// One content file per document, beside its folder's directory:
// user_<deviceId>/knowledge/[<folder path>/]doc_<id><extension>, holding the text as given.
import { KeyBuilder } from '../data/storage/KeyBuilder';
import { storageProvider } from '../data/storage/HostStorageProvider';
import { handleError } from '../data/errors/ErrorHandlingService';
import { createLogger } from '../data/logging/logger';

const log = createLogger('DocumentContentStorage');

export class DocumentContentRepository {
  readonly storagePath = 'knowledge';
  readonly keyBuilder = new KeyBuilder();

  getUserId(): Promise<string> {
    return this.keyBuilder.getUserId();
  }

  async buildKey(documentId: string, folderPath?: string | null, extension = '.txt'): Promise<string> {
    const deviceId = await this.getUserId();
    const dir = folderPath ? `${this.storagePath}/${folderPath}` : this.storagePath;
    return `user_${deviceId}/${dir}/doc_${documentId}${extension}`;
  }

  async saveContent(documentId: string, content: string, folderPath: string | null | undefined, extension: string): Promise<void> {
    try {
      await storageProvider.saveRaw(await this.buildKey(documentId, folderPath, extension), content);
    } catch (err) {
      handleError(err, { logToConsole: true, context: { source: 'DocumentContentRepository', action: 'saveContent', documentId } });
      throw err;
    }
  }

  async loadContent(documentId: string, folderPath: string | null | undefined, extension: string): Promise<string | null> {
    try {
      return await storageProvider.loadRawStrict(await this.buildKey(documentId, folderPath, extension));
    } catch (err) {
      handleError(err, { logToConsole: true, context: { source: 'DocumentContentRepository', action: 'loadContent', documentId } });
      return null;
    }
  }

  /** Like `loadContent`, but a failed read throws instead of reading as no content. */
  async loadContentStrict(documentId: string, folderPath: string | null | undefined, extension: string): Promise<string | null> {
    return storageProvider.loadRawStrict(await this.buildKey(documentId, folderPath, extension));
  }

  async deleteContent(documentId: string, folderPath: string | null | undefined, extension: string): Promise<void> {
    try {
      await storageProvider.deleteRaw(await this.buildKey(documentId, folderPath, extension));
    } catch (err) {
      handleError(err, { logToConsole: true, context: { source: 'DocumentContentRepository', action: 'deleteContent', documentId } });
      throw err;
    }
  }
}

export const documentContentRepository = new DocumentContentRepository();

export class DocumentContentStorage {
  async saveContent(documentId: string, content: string, type = 'txt', folderPath?: string | null): Promise<void> {
    try {
      await documentContentRepository.saveContent(documentId, content, folderPath, `.${type}`);
    } catch (err) {
      log.error('Failed to save document content:', err);
      throw err;
    }
  }

  async getContent(documentId: string, type = 'txt', folderPath?: string | null): Promise<string | null> {
    try {
      return await documentContentRepository.loadContent(documentId, folderPath, `.${type}`);
    } catch (err) {
      log.error('Failed to read document content:', err);
      return null;
    }
  }

  async deleteContent(documentId: string, type = 'txt', folderPath?: string | null): Promise<void> {
    try {
      await documentContentRepository.deleteContent(documentId, folderPath, `.${type}`);
    } catch (err) {
      log.error('Failed to delete document content:', err);
      throw err;
    }
  }
}

let contentStorage: DocumentContentStorage | undefined;
export function getDocumentContentStorage(): DocumentContentStorage {
  contentStorage ??= new DocumentContentStorage();
  return contentStorage;
}
export const documentContentStorage = getDocumentContentStorage();
