// The knowledge page's and the save-reply button's create and upload commands, as result objects.
import { useMemo } from 'react';
import { handleError } from '../data/errors/ErrorHandlingService';
import { documentFileService } from './DocumentFileService';
import { KnowledgeService } from './KnowledgeService';

export type DocumentResult = { success: true; documentId: string } | { success: false; error: string };
export type FolderResult = { success: true; folderId: string } | { success: false; error: string };

export interface KnowledgeOperations {
  uploadDocument(parentId?: string | null): Promise<DocumentResult>;
  createDocument(
    fileType: string,
    parentId?: string | null,
    options?: { filename?: string; content?: string } | null,
  ): Promise<DocumentResult>;
  createFolder(parentId?: string | null): Promise<FolderResult>;
}

function failure(err: unknown, fallback: string, context: Record<string, unknown>): { success: false; error: string } {
  handleError(err, { showToast: false, context: { source: 'useKnowledgeOperations', ...context } });
  return { success: false, error: err instanceof Error ? err.message : fallback };
}

export function createKnowledgeOperations(): KnowledgeOperations {
  return {
    async uploadDocument(parentId) {
      try {
        const picked = await documentFileService.uploadDocument();
        const item = await KnowledgeService.createDocument({
          title: picked.filename,
          content: picked.content,
          file_type: picked.fileType,
          parent_id: parentId,
        });
        return { success: true, documentId: item.id };
      } catch (err) {
        return failure(err, 'Failed to upload document', { action: 'uploadDocument' });
      }
    },
    async createDocument(fileType, parentId, options) {
      try {
        const item = await KnowledgeService.createDocument({
          title: options?.filename,
          content: options?.content,
          file_type: fileType,
          parent_id: parentId,
        });
        return { success: true, documentId: item.id };
      } catch (err) {
        return failure(err, 'Failed to create document', { action: 'createDocument', fileType });
      }
    },
    async createFolder(parentId) {
      try {
        const item = await KnowledgeService.createFolder({ parent_id: parentId });
        return { success: true, folderId: item.id };
      } catch (err) {
        return failure(err, 'Failed to create folder', { action: 'createFolder' });
      }
    },
  };
}

export function useKnowledgeOperations(): KnowledgeOperations {
  return useMemo(() => createKnowledgeOperations(), []);
}
