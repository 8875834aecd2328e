// The file-level view of the knowledge base that the agent's tools use: list, read, write, copy.
// It announces nothing and makes no folder directories; its changes share the knowledge queue.
import { createLogger } from '../data/logging/logger';
import { documentContentStorage } from './DocumentContentStorage';
import { documentIndexStorage } from './DocumentIndexStorage';
import { assertParentFolder, folderPathIn, runKnowledgeChange } from './knowledgeTree';
import { isFolder, type FileItem, type KnowledgeItem, type ReadResult } from './types';

const log = createLogger('DocumentDataService');

export const CANNOT_WRITE_FOLDER = 'Cannot write content to a folder';

const fileNotFound = (id: string) => new Error(`File not found: ${id}`);

export function toFileItem(item: KnowledgeItem): FileItem {
  const out: FileItem = { id: item.id, title: item.title, fileType: item.fileType } as FileItem;
  if (item.type !== undefined) out.type = item.type;
  if (item.parentId !== undefined) out.parentId = item.parentId;
  out.createdAt = item.createdAt;
  out.updatedAt = item.updatedAt;
  if (item.metadata !== undefined) out.metadata = item.metadata;
  return out;
}

const isTask = (item: KnowledgeItem) => item.fileType === 'task' || item.type === 'task';

export class DocumentDataService {
  async listFiles(options: { parentId?: string | null } = {}): Promise<FileItem[]> {
    const items = await documentIndexStorage.loadDocuments();
    const parentId = options?.parentId;
    const kept = parentId === undefined || parentId === null ? items : items.filter((i) => i.parentId === parentId);
    return kept.map(toFileItem);
  }

  async readFile(id: string): Promise<ReadResult> {
    const items = await documentIndexStorage.loadDocuments();
    const item = items.find((i) => i.id === id);
    if (!item) throw fileNotFound(id);
    if (isFolder(item)) return { type: 'folder' };
    const folderPath = folderPathIn(items, item.parentId) || undefined;
    if (isTask(item)) {
      const text = await documentContentStorage.getContent(id, 'txt', folderPath);
      if (text === null) return { type: 'task', metadata: {} };
      return { type: 'task', content: text, metadata: JSON.parse(text) };
    }
    if (item.fileType === 'txt' || item.fileType === 'docx') {
      const text = await documentContentStorage.getContent(id, item.fileType, folderPath);
      return { type: 'text', content: text ?? '' };
    }
    return { type: item.fileType, metadata: { fileType: item.fileType, title: item.title } };
  }

  /** A folder's id is refused: a folder holds no content. */
  writeFile(id: string, content: string, type?: string | null): Promise<void> {
    return runKnowledgeChange(async () => {
      const items = await documentIndexStorage.loadStored();
      const item = items.find((i) => i.id === id);
      if (!item) throw fileNotFound(id);
      if (isFolder(item)) throw new Error(CANNOT_WRITE_FOLDER);
      const extensionType = type || item.fileType || 'txt';
      await documentContentStorage.saveContent(id, content, extensionType, folderPathIn(items, item.parentId) || undefined);
      await documentIndexStorage.touchDocument(id);
    });
  }

  /**
   * Copies a document, or a folder with everything the index showed below it when the copy
   * began. All copies go into the index in one write; content files follow.
   */
  copyFile(id: string, newTitle?: string | null, targetParentId?: string | null): Promise<FileItem> {
    return runKnowledgeChange(async () => {
      const snapshot = await documentIndexStorage.loadStored();
      const source = snapshot.find((i) => i.id === id);
      if (!source) throw fileNotFound(id);
      let parent: string | undefined;
      if (targetParentId === undefined || targetParentId === null) parent = source.parentId;
      else {
        parent = targetParentId === '' ? undefined : targetParentId;
        assertParentFolder(snapshot, parent);
      }
      const now = new Date().toISOString();
      const made: Array<{ copy: KnowledgeItem; from: KnowledgeItem }> = [];
      const visited = new Set<string>();
      const copyOne = (from: KnowledgeItem, title: string, parentId: string | undefined): void => {
        visited.add(from.id);
        const copy: KnowledgeItem = { ...from, id: crypto.randomUUID(), title, createdAt: now, updatedAt: now };
        if (parentId === undefined) delete copy.parentId;
        else copy.parentId = parentId;
        made.push({ copy, from });
        if (!isFolder(from)) return;
        for (const child of snapshot) {
          if (child.parentId === from.id && !visited.has(child.id)) copyOne(child, child.title, copy.id);
        }
      };
      copyOne(source, newTitle ? newTitle : `${source.title} (copy)`, parent);

      // Each copy goes in front of the ones made before it, as one insertion after another would.
      const inserted = made.map((m) => m.copy).reverse();
      await documentIndexStorage.change((items) => [...inserted, ...items]);

      const tree = [...inserted, ...snapshot];
      for (const { copy, from } of made) {
        if (isFolder(from)) continue;
        const text = await documentContentStorage.getContent(from.id, from.fileType, folderPathIn(snapshot, from.parentId) || undefined);
        if (!text) continue;
        await documentContentStorage.saveContent(copy.id, text, from.fileType, folderPathIn(tree, copy.parentId) || undefined);
      }
      log.debug(`Copied ${made.length} item(s) from ${id}`);
      return toFileItem(made[0].copy);
    });
  }
}

let dataService: DocumentDataService | undefined;
export function getDocumentDataService(): DocumentDataService {
  dataService ??= new DocumentDataService();
  return dataService;
}
export const documentDataService = getDocumentDataService();
