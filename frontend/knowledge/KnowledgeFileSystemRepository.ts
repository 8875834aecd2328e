// The host commands that touch a knowledge folder's directory and the user's own files, one to one.
import { invoke } from '../bridge';
import { KeyBuilder } from '../data/storage/KeyBuilder';
import { storageProvider } from '../data/storage/HostStorageProvider';
import { handleError } from '../data/errors/ErrorHandlingService';
import type { ErrorContext } from '../data/errors/AppError';
import type { PickedDocument } from './types';

const nullIfEmpty = (value: string | null | undefined): string | null => (value ? value : null);

export class KnowledgeFileSystemRepository {
  readonly keyBuilder = new KeyBuilder();

  async buildKey(relativePath: string): Promise<string> {
    return `user_${await this.keyBuilder.getUserId()}/${relativePath}`;
  }

  getUserId(): Promise<string> {
    return this.keyBuilder.getUserId();
  }

  private async reported<T>(context: ErrorContext, run: () => Promise<T>): Promise<T> {
    try {
      return await run();
    } catch (err) {
      handleError(err, { logToConsole: true, context });
      throw err;
    }
  }

  createFolder(path: string): Promise<void> {
    return this.reported({ operation: 'createFolder', path }, async () => {
      await invoke('create_folder', { folderPath: await this.buildKey(path) });
    });
  }

  deleteFolder(path: string): Promise<void> {
    return this.reported({ operation: 'deleteFolder', path }, async () => {
      const folderPath = await this.buildKey(path);
      try {
        await invoke('delete_folder', { folderPath });
      } finally {
        storageProvider.forgetBelow(folderPath);
      }
    });
  }

  move(oldPath: string, newPath: string): Promise<void> {
    return this.reported({ operation: 'move', oldPath, newPath }, async () => {
      const from = await this.buildKey(oldPath);
      const to = await this.buildKey(newPath);
      try {
        await invoke('move_item', { oldPath: from, newPath: to });
      } finally {
        // The files moved behind the storage provider's back.
        storageProvider.forgetBelow(from);
        storageProvider.forgetBelow(to);
      }
    });
  }

  openDocumentFile(documentId: string, extension = '.txt', parentId?: string | null): Promise<void> {
    return this.reported({ operation: 'openDocumentFile', documentId }, async () => {
      await invoke('open_document_file', {
        documentId,
        userId: await this.getUserId(),
        extension,
        parentId: nullIfEmpty(parentId),
      });
    });
  }

  downloadDocument(documentId: string, content: string, suggestedName: string, extension = '.txt'): Promise<void> {
    return this.reported({ operation: 'downloadDocument', documentId }, async () => {
      await invoke('save_document_dialog', { documentId, content, suggestedName, extension });
    });
  }

  uploadDocument(): Promise<PickedDocument> {
    return this.reported({ operation: 'uploadDocument' }, async () => {
      const text = await invoke<string>('open_document_dialog');
      return JSON.parse(text) as PickedDocument;
    });
  }

  downloadFolder(folderId: string, folderName: string, parentId?: string | null): Promise<string> {
    return this.reported({ operation: 'downloadFolder', folderId }, async () =>
      invoke<string>('download_folder', {
        folderId,
        folderName,
        userId: await this.getUserId(),
        parentId: nullIfEmpty(parentId),
      }),
    );
  }
}

export const knowledgeFileSystemRepository = new KnowledgeFileSystemRepository();
