// The tiles of one folder level, in the order given.
import { styleFactory } from '../../ui/styles/StyleFactory';
import { DocumentItem } from './DocumentItem';
import type { KnowledgeItem } from '../types';

export interface DocumentGridProps {
  documents: KnowledgeItem[];
  onDelete: (id: string) => void;
  onRename: (id: string, title: string) => void;
  onOpen: (item: KnowledgeItem) => void;
  onDownload: (item: KnowledgeItem) => void;
}

export function DocumentGrid({ documents, onDelete, onRename, onOpen, onDownload }: DocumentGridProps) {
  const s = styleFactory.createModelGridStyles();
  return (
    <div style={s.container} data-testid="document-grid">
      {documents.map((item) => (
        <DocumentItem
          key={item.id}
          document={item}
          onDelete={onDelete}
          onRename={onRename}
          onDoubleClick={() => onOpen(item)}
          onOpen={() => onOpen(item)}
          onDownload={() => onDownload(item)}
        />
      ))}
    </div>
  );
}
