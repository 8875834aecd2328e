// The tiles of one folder level, in the order given.
import { memo, useRef } from 'react';
import { styleFactory } from '../../ui/styles/StyleFactory';
import type { KnowledgeItem } from '../types';
import { DocumentItem } from './DocumentItem';
import { useVisibleTiles } from './useVisibleTiles';

export interface DocumentGridProps {
  documents: KnowledgeItem[];
  onDelete: (id: string) => void;
  onRename: (id: string, title: string) => void;
  onOpen: (item: KnowledgeItem) => void;
  onDownload: (item: KnowledgeItem) => void;
}

type GridTileProps = Omit<DocumentGridProps, 'documents'> & { item: KnowledgeItem };

// Binds the grid's callbacks to one item; memoised so that adding tiles leaves the drawn ones alone.
const GridTile = memo(function GridTile({ item, onDelete, onRename, onOpen, onDownload }: GridTileProps) {
  return (
    <DocumentItem
      document={item}
      onDelete={onDelete}
      onRename={onRename}
      onDoubleClick={() => onOpen(item)}
      onOpen={() => onOpen(item)}
      onDownload={() => onDownload(item)}
    />
  );
});

export function DocumentGrid({ documents, onDelete, onRename, onOpen, onDownload }: DocumentGridProps) {
  const s = styleFactory.createModelGridStyles();
  const columns = Number(/repeat\((\d+)/.exec(String(s.container.gridTemplateColumns))?.[1] ?? 1);
  const gap = parseFloat(String(s.container.gap)) || 0;
  const ref = useRef<HTMLDivElement | null>(null);
  const view = useVisibleTiles(ref, documents.length, columns, gap);
  return (
    <div ref={ref} style={{ ...s.container, paddingTop: view.padTop, paddingBottom: view.padBottom }} data-testid="document-grid">
      {documents.slice(view.start, view.end).map((item) => (
        <GridTile key={item.id} item={item} onDelete={onDelete} onRename={onRename} onOpen={onOpen} onDownload={onDownload} />
      ))}
    </div>
  );
}
