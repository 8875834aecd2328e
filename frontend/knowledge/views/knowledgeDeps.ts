// What the knowledge views take from the knowledge data layer, in one place.
// Placeholder until the data layer lands: the shapes the views rely on.
import type { ContextMenuItem } from '../../ui/components/base/ContextMenu';

export interface KnowledgeItem {
  id: string;
  title: string;
  content?: string;
  createdAt: string | Date;
  updatedAt: string | Date;
  fileType: string;
  parentId?: string;
  type?: string;
  metadata?: Record<string, unknown>;
}

type Result = { success: true; documentId?: string; folderId?: string } | { success: false; error: string };

const missing = (): never => {
  throw new Error('knowledge data layer not available');
};

export const KnowledgeService = {
  listDocuments: async (): Promise<KnowledgeItem[]> => missing(),
  deleteResource: async (_args: { id: string; type: string }): Promise<void> => missing(),
  renameResource: async (_args: { id: string; type: string; new_name: string }): Promise<void> => missing(),
};

export const documentFolderService = {
  buildFolderPath: async (_folderId: string): Promise<string> => missing(),
  getDocument: async (_id: string): Promise<KnowledgeItem | undefined> => missing(),
};

export const documentFileService = {
  openDocument: async (_id: string, _extension?: string, _parent?: string): Promise<void> => missing(),
  downloadDocument: async (_id: string, _content: string, _name: string, _extension?: string): Promise<void> => missing(),
  downloadFolder: async (_id: string, _name: string, _parent?: string): Promise<string> => missing(),
};

export const documentEventManager = {
  subscribe: (_cb: () => void): (() => void) => () => undefined,
};

export function useKnowledgeOperations() {
  return {
    uploadDocument: async (_parent?: string | null): Promise<Result> => missing(),
    createDocument: async (
      _type: string,
      _parent?: string | null,
      _options?: { filename?: string; content?: string },
    ): Promise<Result> => missing(),
    createFolder: async (_parent?: string | null): Promise<Result> => missing(),
  };
}

export const useNavigationStore = {
  getState: () => ({
    registerKnowledgeBackCallback: (_cb: (() => void) | null) => undefined,
    enterKnowledgeFolder: (_id: string, _name: string) => undefined,
    setCurrentView: (_view: string) => undefined,
  }),
};

export type { ContextMenuItem };
