// What the knowledge page and the upload use of the file commands, with a user message on each failure.
import { handleError } from '../data/errors/ErrorHandlingService';
import type { ErrorContext } from '../data/errors/AppError';
import { knowledgeFileSystemRepository } from './KnowledgeFileSystemRepository';
import type { PickedDocument } from './types';

async function reported<T>(userMessage: string, context: ErrorContext, run: () => Promise<T>): Promise<T> {
  try {
    return await run();
  } catch (err) {
    handleError(err, { logToConsole: true, userMessage, context });
    throw err;
  }
}

export class DocumentFileService {
  openDocument(documentId: string, extension = '.txt', parentId?: string | null): Promise<void> {
    return reported('Failed to open document, please try again later', { documentId, extension, parentId }, () =>
      knowledgeFileSystemRepository.openDocumentFile(documentId, extension, parentId),
    );
  }

  downloadDocument(documentId: string, content: string, suggestedName: string, extension = '.txt'): Promise<void> {
    return reported('Failed to download document, please try again later', { documentId, suggestedName, extension }, () =>
      knowledgeFileSystemRepository.downloadDocument(documentId, content, suggestedName, extension),
    );
  }

  uploadDocument(): Promise<PickedDocument> {
    return reported('Failed to upload document, please try again later', { operation: 'uploadDocument' }, () =>
      knowledgeFileSystemRepository.uploadDocument(),
    );
  }

  downloadFolder(folderId: string, folderName: string, parentId?: string | null): Promise<string> {
    return reported('Failed to download folder, please try again later', { folderId, folderName }, () =>
      knowledgeFileSystemRepository.downloadFolder(folderId, folderName, parentId),
    );
  }
}

let fileService: DocumentFileService | undefined;
export function getDocumentFileService(): DocumentFileService {
  fileService ??= new DocumentFileService();
  return fileService;
}
export const documentFileService = getDocumentFileService();
