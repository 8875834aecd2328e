// The model tiles, placed straight into the page's grid.
import { memo } from 'react';
import type { ModelRecord } from '../../data/models/types';
import { getModelDisplayName } from '../../data/models/modelDisplay';
import { ModelItem } from './ModelItem';
import { getModelTileLogo } from './tileLogo';

export interface ModelGridProps {
  models: ModelRecord[];
  activeModelId: string | null;
  onSelectModel: (id: string) => void;
  onDeleteModel: (id: string) => void;
}

export const ModelGrid = memo(function ModelGrid({ models, activeModelId, onSelectModel, onDeleteModel }: ModelGridProps) {
  return (
    <>
      {models.map((m) => (
        <ModelItem
          key={m.id}
          id={m.id}
          displayName={getModelDisplayName(m)}
          logo={getModelTileLogo(m)}
          selected={m.id === activeModelId}
          onSelect={onSelectModel}
          onDelete={onDeleteModel}
        />
      ))}
    </>
  );
});
