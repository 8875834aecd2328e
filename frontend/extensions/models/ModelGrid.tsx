// The model tiles, placed straight into the page's grid.
import { memo } from 'react';
import type { ModelRecord } from '../../data/models/types';
import { getModelDisplayName, getModelLogo } from '../../data/models/modelDisplay';
import { ModelItem } from './ModelItem';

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
          logo={getModelLogo(m)}
          selected={m.id === activeModelId}
          onSelect={onSelectModel}
          onDelete={onDeleteModel}
        />
      ))}
    </>
  );
});
