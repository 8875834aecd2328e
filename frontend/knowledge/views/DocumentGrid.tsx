// The tiles of one folder level, in the order given.
import { memo, useRef } from 'react';
import { columnsOf, equalColumns, useFittedColumns } from '../../ui/components/base/fittedColumns';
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

// A column fits when its tile is wide enough for labels such as "文档 1999.txt" (73 px) to show whole;
// the default window still has room for all eight.
const READABLE_TILE_WIDTH = 76;

export function DocumentGrid({ documents, onDelete, onRename, onOpen, onDownload }: DocumentGridProps) {
  const s = styleFactory.createModelGridStyles();
  const gap = parseFloat(String(s.container.gap)) || 0;
  const ref = useRef<HTMLDivElement | null>(null);
  // As many of the grid's columns as fit the page: a narrow window shows fewer, never a sideways scroll.
  // The tiles come in once the grid's width is known, so the first screen is laid out only once.
  const most = columnsOf(s.container.gridTemplateColumns);
  const fitted = useFittedColumns(ref, READABLE_TILE_WIDTH, gap, most);
  const columns = fitted ?? most;
  const shown = fitted === null ? [] : documents;
  const view = useVisibleTiles(ref, shown.length, columns, gap);
  const style = { ...s.container, gridTemplateColumns: equalColumns(columns), paddingTop: view.padTop, paddingBottom: view.padBottom };
  return (
    <div ref={ref} style={style} data-testid="document-grid" data-columns={columns}>
      {shown.slice(view.start, view.end).map((item) => (
        <GridTile key={item.id} item={item} onDelete={onDelete} onRename={onRename} onOpen={onOpen} onDownload={onDownload} />
      ))}
    </div>
  );
}
