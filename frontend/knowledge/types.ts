// Records of the knowledge base: index items, the file view the agent gets, and read results.

export type KnowledgeFileType = 'txt' | 'docx' | 'folder' | 'task' | (string & {});

export interface KnowledgeItem {
  id: string;
  title: string;
  content?: string;
  createdAt: string | Date;
  updatedAt: string | Date;
  fileType: KnowledgeFileType;
  parentId?: string;
  type?: string;
  metadata?: Record<string, unknown>;
}

/** An item as the document data service answers it: the index item without its `content`. */
export interface FileItem {
  id: string;
  title: string;
  fileType: string;
  type?: string;
  parentId?: string;
  createdAt: string | Date;
  updatedAt: string | Date;
  metadata?: Record<string, unknown>;
}

export type ReadResult =
  | { type: 'folder' }
  | { type: 'task'; content?: string; metadata: unknown }
  | { type: 'text'; content: string }
  | { type: string; metadata: { fileType: string; title: string } };

/** What the open-file dialog hands over for an upload. */
export interface PickedDocument {
  content: string;
  fileType: string;
  filename: string;
  path: string;
}

export const FOLDER_NOT_FOUND = 'Folder not found';
export const DOCUMENT_NOT_FOUND = 'Document not found';

export function isFolder(item: { fileType?: string } | undefined | null): boolean {
  return item?.fileType === 'folder';
}

export function hasContentFile(item: { fileType?: string }): boolean {
  return item.fileType === 'txt' || item.fileType === 'docx';
}

/** A parent given as null, undefined or "" is the top level. */
export function normalizeParent(parent: string | null | undefined): string | undefined {
  return parent === null || parent === undefined || parent === '' ? undefined : parent;
}
