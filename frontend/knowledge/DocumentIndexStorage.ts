// The knowledge index, user_<deviceId>/knowledge/index.json: one compact JSON array of every
// document and folder, newest first. Every change is one queued read-change-write.
import { BaseRepository } from '../data/storage/BaseRepository';
import { NO_WRITE, storageProvider } from '../data/storage/HostStorageProvider';
import { createLogger } from '../data/logging/logger';
import type { KnowledgeItem } from './types';

const log = createLogger('DocumentIndexStorage');

export { NO_WRITE };
export type IndexChange = (items: KnowledgeItem[]) => KnowledgeItem[] | typeof NO_WRITE | Promise<KnowledgeItem[] | typeof NO_WRITE>;

export class DocumentIndexRepository extends BaseRepository<KnowledgeItem> {
  protected getStoragePath(): string {
    return 'knowledge';
  }

  protected getTableName(): string {
    return 'index.json';
  }

  async addToFront(item: KnowledgeItem): Promise<void> {
    await this.modify((items) => [item, ...items]);
  }

  /** All items; a missing file is an empty list, an unreadable one a failure. */
  findAllStrict(): Promise<KnowledgeItem[]> {
    return storageProvider.loadAllStrict<KnowledgeItem>(this.getStoragePath(), this.getTableName());
  }

  async documentExists(id: string): Promise<boolean> {
    return (await this.findAll()).some((i) => i.id === id);
  }

  folderExists(id: string): Promise<boolean> {
    return this.documentExists(id);
  }

  /** One queued change of the stored items (dates as text); NO_WRITE leaves the file alone. */
  change(fn: IndexChange): Promise<void> {
    return this.modify(fn);
  }
}

export const documentIndexRepository = new DocumentIndexRepository();

function withParsedDates(item: KnowledgeItem): KnowledgeItem {
  return { ...item, createdAt: new Date(item.createdAt as string) };
}

export class DocumentIndexStorage {
  async loadDocuments(): Promise<KnowledgeItem[]> {
    try {
      return (await documentIndexRepository.findAllStrict()).map(withParsedDates);
    } catch (err) {
      log.error('Failed to load documents:', err);
      return [];
    }
  }

  addDocument(item: KnowledgeItem): Promise<void> {
    return documentIndexRepository.addToFront(item);
  }

  addFolder(item: KnowledgeItem): Promise<void> {
    return this.addDocument(item);
  }

  removeDocument(id: string): Promise<void> {
    return documentIndexRepository.delete(id);
  }

  removeFolder(id: string): Promise<void> {
    return this.removeDocument(id);
  }

  updateDocumentTitle(id: string, title: string): Promise<void> {
    return documentIndexRepository.update(id, { title });
  }

  updateFolderTitle(id: string, title: string): Promise<void> {
    return this.updateDocumentTitle(id, title);
  }

  updateDocumentParent(id: string, parentId: string | null | undefined): Promise<void> {
    return documentIndexRepository.update(id, { parentId: parentId ?? undefined });
  }

  updateFolderParent(id: string, parentId: string | null | undefined): Promise<void> {
    return this.updateDocumentParent(id, parentId);
  }

  documentExists(id: string): Promise<boolean> {
    return documentIndexRepository.documentExists(id);
  }

  folderExists(id: string): Promise<boolean> {
    return documentIndexRepository.folderExists(id);
  }

  touchDocument(id: string): Promise<void> {
    return documentIndexRepository.update(id, { updatedAt: new Date().toISOString() });
  }

  /** The stored items as they are, without parsing dates (for checks and folder paths). */
  loadStored(): Promise<KnowledgeItem[]> {
    return documentIndexRepository.findAll();
  }

  /** One queued read-change-write of the stored items, for changes that check what they change. */
  change(fn: IndexChange): Promise<void> {
    return documentIndexRepository.change(fn);
  }
}

let indexStorage: DocumentIndexStorage | undefined;
export function getDocumentIndexStorage(): DocumentIndexStorage {
  indexStorage ??= new DocumentIndexStorage();
  return indexStorage;
}
export const documentIndexStorage = getDocumentIndexStorage();
