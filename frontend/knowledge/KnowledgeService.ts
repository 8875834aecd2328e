// The knowledge base as its callers use it: snake_case argument objects and default titles.
import { stripDocumentExtension } from '../data/utils/ids';
import { documentFolderService } from './DocumentFolderService';
import type { KnowledgeItem } from './types';

export type ResourceKind = 'document' | 'folder' | (string & {});

export interface CreateDocumentArgs {
  title?: string;
  content?: string;
  file_type?: string;
  parent_id?: string | null;
}

export interface FolderArgs {
  title?: string;
  parent_id?: string | null;
}

function generateDefaultDocumentTitle(type?: string): string {
  return type === 'docx' ? `新建Word文档_${Date.now()}` : `新建文本文档_${Date.now()}`;
}

function generateDefaultFolderName(): string {
  return `新建文件夹_${Date.now()}`;
}

function folderTitle(title: string | undefined): string {
  return title ? stripDocumentExtension(title) : generateDefaultFolderName();
}

export const KnowledgeService = {
  async createDocument({ title, content, file_type, parent_id }: CreateDocumentArgs = {}): Promise<KnowledgeItem> {
    const type = file_type === 'docx' ? 'docx' : 'txt';
    const name = title ? stripDocumentExtension(title) : generateDefaultDocumentTitle(type);
    return documentFolderService.createDocument(name, content ?? '', type, parent_id);
  },

  async createFolder({ title, parent_id }: FolderArgs = {}): Promise<KnowledgeItem> {
    return documentFolderService.createFolder(folderTitle(title), parent_id);
  },

  async getOrCreateFolder({ title, parent_id }: FolderArgs = {}): Promise<KnowledgeItem> {
    return documentFolderService.getOrCreateFolder(folderTitle(title), parent_id);
  },

  deleteDocument(id: string): Promise<void> {
    return documentFolderService.deleteDocument(id);
  },

  deleteFolder(id: string): Promise<void> {
    return documentFolderService.deleteFolder(id);
  },

  renameDocument(id: string, newName: string): Promise<void> {
    return documentFolderService.renameDocument(id, stripDocumentExtension(newName));
  },

  renameFolder(id: string, newName: string): Promise<void> {
    return documentFolderService.renameFolder(id, stripDocumentExtension(newName));
  },

  async deleteResource({ id, type }: { id: string; type: ResourceKind }): Promise<void> {
    if (type === 'document') await KnowledgeService.deleteDocument(id);
    else if (type === 'folder') await KnowledgeService.deleteFolder(id);
  },

  async renameResource({ id, type, new_name }: { id: string; type: ResourceKind; new_name: string }): Promise<void> {
    if (type === 'document') await KnowledgeService.renameDocument(id, new_name);
    else if (type === 'folder') await KnowledgeService.renameFolder(id, new_name);
  },

  async moveResource({
    id,
    type,
    target_parent_id,
  }: {
    id: string;
    type: ResourceKind;
    target_parent_id?: string | null;
  }): Promise<KnowledgeItem | null | undefined> {
    if (type === 'document') return documentFolderService.moveDocument(id, target_parent_id);
    if (type === 'folder') return documentFolderService.moveFolder(id, target_parent_id);
    return undefined;
  },

  listDocuments(): Promise<KnowledgeItem[]> {
    return documentFolderService.getDocuments();
  },

  generateDefaultDocumentTitle,
  generateDefaultFolderName,
};
