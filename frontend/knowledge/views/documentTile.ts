// How a knowledge item looks as a tile: its icon, its label and its menu.
import type { ContextMenuItem } from '../../ui/components/base/ContextMenu';
import type { KnowledgeItem } from '../types';

export type DocumentAction = 'open' | 'download' | 'rename' | 'delete';

export function getDocumentIconName(fileType: string): string {
  switch (fileType) {
    case 'folder':
      return 'document-folder';
    case 'docx':
      return 'document-docx';
    case 'task':
      return 'document-task';
    default:
      return 'document-txt';
  }
}

export function getDocumentDisplayName(item: Pick<KnowledgeItem, 'title' | 'fileType'>): string {
  if (item.fileType === 'folder' || item.fileType === 'task') return item.title;
  return `${item.title}.${item.fileType}`;
}

export function buildDocumentMenuItems(_item: KnowledgeItem, onAction: (action: DocumentAction) => void): ContextMenuItem[] {
  return [
    { id: 'open', label: '打开', onClick: () => onAction('open') },
    { id: 'download', label: '下载', onClick: () => onAction('download') },
    { id: 'rename', label: '重命名', onClick: () => onAction('rename') },
    { id: 'delete', label: '删除', danger: true, onClick: () => onAction('delete') },
  ];
}

/** The extension a document's content file carries. */
export const documentExtension = (fileType: string) => (fileType === 'docx' ? '.docx' : '.txt');
