// The one place that changes the structure of the knowledge base with checks: documents and
// folders are created, found or created, renamed, moved and deleted together with their files,
// and every completed change is announced. Each change runs through the knowledge queue and is
// checked against the index it writes.
import { stripDocumentExtension } from '../data/utils/ids';
import { documentContentRepository, documentContentStorage } from './DocumentContentStorage';
import { documentEventManager } from './DocumentEventManager';
import { documentIndexStorage } from './DocumentIndexStorage';
import { knowledgeFileSystemRepository, type KnowledgeFileSystemRepository } from './KnowledgeFileSystemRepository';
import {
  assertParentFolder,
  descendantsOf,
  folderDirectory,
  folderPathIn,
  generateKnowledgeId,
  isSelfOrInside,
  runKnowledgeChange,
} from './knowledgeTree';
import { DOCUMENT_NOT_FOUND, FOLDER_NOT_FOUND, hasContentFile, isFolder, normalizeParent, type KnowledgeItem } from './types';

export const CANNOT_MOVE_INTO_ITSELF = 'Cannot move folder into itself';
export const CANNOT_MOVE_INTO_SUBFOLDER = 'Cannot move folder into its own subfolder';
export const USE_MOVE_FOLDER = 'Cannot move folder with moveDocument, use moveFolder instead';

function newItem(id: string, title: string, fileType: string, parentId: string | undefined, content?: string): KnowledgeItem {
  const now = new Date().toISOString();
  const item: KnowledgeItem = { id, title } as KnowledgeItem;
  if (content !== undefined) item.content = content;
  item.createdAt = now;
  item.updatedAt = now;
  item.fileType = fileType;
  if (parentId !== undefined) item.parentId = parentId;
  return item;
}

function withParent(item: KnowledgeItem, parentId: string | undefined): KnowledgeItem {
  const next = { ...item };
  if (parentId === undefined) delete next.parentId;
  else next.parentId = parentId;
  return next;
}

export class DocumentFolderService {
  readonly folderCreationLocks = new Map<string, Promise<KnowledgeItem>>();

  constructor(readonly fsRepository: KnowledgeFileSystemRepository = knowledgeFileSystemRepository) {}

  createDocument(title: string, content: string, fileType = 'txt', parentId?: string | null): Promise<KnowledgeItem> {
    const stripped = stripDocumentExtension(title);
    const parent = normalizeParent(parentId);
    return this.announce(async () => {
      let created!: KnowledgeItem;
      await documentIndexStorage.change(async (items) => {
        assertParentFolder(items, parent);
        const id = generateKnowledgeId(stripped, items);
        const folderPath = folderPathIn(items, parent);
        await documentContentStorage.saveContent(id, content, fileType, folderPath || undefined);
        created = newItem(id, stripped, fileType, parent, content);
        return [created, ...items];
      });
      return created;
    });
  }

  createFolder(title: string, parentId?: string | null): Promise<KnowledgeItem> {
    return this.announce(() => this.createFolderNow(stripDocumentExtension(title), normalizeParent(parentId)));
  }

  /** Only inside the knowledge queue. */
  private async createFolderNow(stripped: string, parent: string | undefined): Promise<KnowledgeItem> {
    let created!: KnowledgeItem;
    await documentIndexStorage.change(async (items) => {
      assertParentFolder(items, parent);
      const id = generateKnowledgeId(stripped, items);
      await this.fsRepository.createFolder(folderDirectory(items, parent, id));
      created = newItem(id, stripped, 'folder', parent);
      return [created, ...items];
    });
    return created;
  }

  async getOrCreateFolder(title: string, parentId?: string | null): Promise<KnowledgeItem> {
    const stripped = stripDocumentExtension(title);
    const parent = normalizeParent(parentId);
    const key = `${parent ?? 'root'}:${stripped}`;
    const pending = this.folderCreationLocks.get(key);
    if (pending) return pending;
    let created = false;
    const operation = runKnowledgeChange(async () => {
      const found = await this.findFolderByName(stripped, parent);
      if (found) return found;
      created = true;
      return this.createFolderNow(stripped, parent);
    }).finally(() => {
      this.folderCreationLocks.delete(key);
    });
    this.folderCreationLocks.set(key, operation);
    const folder = await operation;
    if (created) documentEventManager.notify();
    return folder;
  }

  async findFolderByName(title: string, parentId?: string | null): Promise<KnowledgeItem | null> {
    const parent = normalizeParent(parentId);
    const items = await documentIndexStorage.loadDocuments();
    return items.find((i) => isFolder(i) && i.title === title && normalizeParent(i.parentId) === parent) ?? null;
  }

  /** A folder's id is refused: deleting it as a document would leave its children behind. */
  deleteDocument(id: string): Promise<void> {
    return this.announce(() =>
      documentIndexStorage.change(async (items) => {
        const item = items.find((i) => i.id === id);
        if (!item || isFolder(item)) throw new Error(DOCUMENT_NOT_FOUND);
        if (hasContentFile(item)) {
          await documentContentStorage.deleteContent(id, item.fileType, folderPathIn(items, item.parentId) || undefined);
        }
        return items.filter((i) => i.id !== id);
      }),
    );
  }

  /**
   * Removes the folder with everything below it: one directory removal (the content files of
   * everything inside lie in it) and one index write, however many items it holds.
   */
  deleteFolder(id: string): Promise<void> {
    return this.announce(() =>
      documentIndexStorage.change(async (items) => {
        const folder = items.find((i) => i.id === id && isFolder(i));
        if (!folder) throw new Error(FOLDER_NOT_FOUND);
        await this.fsRepository.deleteFolder(folderDirectory(items, folder.parentId, id));
        const gone = descendantsOf(items, id);
        gone.add(id);
        return items.filter((i) => !gone.has(i.id));
      }),
    );
  }

  renameDocument(id: string, title: string): Promise<void> {
    return this.rename(id, title, DOCUMENT_NOT_FOUND);
  }

  renameFolder(id: string, title: string): Promise<void> {
    return this.rename(id, title, FOLDER_NOT_FOUND);
  }

  private rename(id: string, title: string, notFound: string): Promise<void> {
    const stripped = stripDocumentExtension(title);
    return this.announce(() =>
      documentIndexStorage.change((items) => {
        const index = items.findIndex((i) => i.id === id);
        if (index < 0) throw new Error(notFound);
        const next = items.slice();
        next[index] = { ...items[index], title: stripped };
        return next;
      }),
    );
  }

  async moveDocument(id: string, targetParentId?: string | null): Promise<KnowledgeItem | null> {
    const target = normalizeParent(targetParentId);
    await this.announce(() =>
      documentIndexStorage.change(async (items) => {
        const index = items.findIndex((i) => i.id === id);
        if (index < 0) throw new Error(DOCUMENT_NOT_FOUND);
        const item = items[index];
        if (isFolder(item)) throw new Error(USE_MOVE_FOLDER);
        assertParentFolder(items, target);
        if (hasContentFile(item) && normalizeParent(item.parentId) !== target) {
          await this.moveContent(item, folderPathIn(items, item.parentId), folderPathIn(items, target));
        }
        const next = items.slice();
        next[index] = withParent(item, target);
        return next;
      }),
    );
    return this.getDocument(id);
  }

  /** Writes the text at the new place before removing the old file, so a failure never loses it. */
  private async moveContent(item: KnowledgeItem, fromPath: string, toPath: string): Promise<void> {
    if (fromPath === toPath) return;
    const extension = `.${item.fileType}`;
    const text = await documentContentRepository.loadContentStrict(item.id, fromPath || undefined, extension);
    if (text === null) return;
    await documentContentStorage.saveContent(item.id, text, item.fileType, toPath || undefined);
    await documentContentStorage.deleteContent(item.id, item.fileType, fromPath || undefined);
  }

  async moveFolder(id: string, targetParentId?: string | null): Promise<KnowledgeItem> {
    const target = normalizeParent(targetParentId);
    let moved!: KnowledgeItem;
    await this.announce(() =>
      documentIndexStorage.change(async (items) => {
        if (!items.some((i) => i.id === id)) throw new Error(FOLDER_NOT_FOUND);
        if (target === id) throw new Error(CANNOT_MOVE_INTO_ITSELF);
        const index = items.findIndex((i) => i.id === id && isFolder(i));
        if (index < 0) throw new Error(FOLDER_NOT_FOUND);
        if (isSelfOrInside(items, target, id)) throw new Error(CANNOT_MOVE_INTO_SUBFOLDER);
        assertParentFolder(items, target);
        const folder = items[index];
        const oldDir = folderDirectory(items, folder.parentId, id);
        const newDir = folderDirectory(items, target, id);
        if (oldDir !== newDir) await this.fsRepository.move(oldDir, newDir);
        moved = withParent(folder, target);
        const next = items.slice();
        next[index] = moved;
        return next;
      }),
    );
    return moved;
  }

  getDocuments(): Promise<KnowledgeItem[]> {
    return documentIndexStorage.loadDocuments();
  }

  async getDocument(id: string): Promise<KnowledgeItem | null> {
    const items = await documentIndexStorage.loadDocuments();
    const item = items.find((i) => i.id === id);
    if (!item) return null;
    if (!hasContentFile(item)) return item;
    const folderPath = folderPathIn(items, item.parentId);
    const content = await documentContentStorage.getContent(id, item.fileType, folderPath || undefined);
    return { ...item, content: content ?? '' };
  }

  async buildFolderPath(folderId: string): Promise<string> {
    return folderPathIn(await documentIndexStorage.loadStored(), folderId);
  }

  /** Runs a change in the knowledge queue and announces it once it has completed. */
  private async announce<T>(change: () => Promise<T>): Promise<T> {
    const result = await runKnowledgeChange(change);
    documentEventManager.notify();
    return result;
  }
}

export const documentFolderService = new DocumentFolderService();
