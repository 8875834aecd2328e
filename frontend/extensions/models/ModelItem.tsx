// One model tile: logo card (click selects), name below, right-click menu to delete.
import { memo, useState, type MouseEvent } from 'react';
import { ContextMenu, type ContextMenuItem } from '../../ui/components/base/ContextMenu';
import { useHover } from '../../ui/components/base/useHover';
import { styleFactory } from '../../ui/styles/StyleFactory';

export interface ModelItemProps {
  id: string;
  displayName: string;
  logo: string;
  selected: boolean;
  onSelect: (id: string) => void;
  onDelete: (id: string) => void;
}

export const ModelItem = memo(function ModelItem({ id, displayName, logo, selected, onSelect, onDelete }: ModelItemProps) {
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const hover = useHover();
  const s = styleFactory.createModelItemStyles();
  const indicator = styleFactory.createDocumentItemStyles().selectedIndicator;

  const onContextMenu = (e: MouseEvent) => {
    e.preventDefault();
    e.stopPropagation();
    setMenu({ x: e.clientX, y: e.clientY });
  };

  const items: ContextMenuItem[] = [{ id: 'delete', label: '删除', danger: true, onClick: () => onDelete(id) }];

  return (
    <div
      data-model-item=""
      data-testid="model-item"
      style={{ ...s.wrapper, ...(hover.isHovered ? s.wrapperHovered : {}) }}
      onContextMenu={onContextMenu}
      {...hover.bind}
    >
      <div data-testid="model-card" style={{ ...s.container, ...s.containerRelative }} onClick={() => onSelect(id)}>
        <div style={s.content}>
          <img src={logo} alt={displayName} style={{ maxWidth: '100%', maxHeight: '100%', objectFit: 'contain' }} />
        </div>
        {selected ? <div data-testid="model-selected" style={indicator} /> : null}
      </div>
      <div style={s.nameBelowCard}>{displayName}</div>
      <ContextMenu items={items} visible={menu !== null} position={menu ?? { x: 0, y: 0 }} onClose={() => setMenu(null)} />
    </div>
  );
});
