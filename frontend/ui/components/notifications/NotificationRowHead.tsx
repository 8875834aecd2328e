// The first line of every row of the centre: the name, a tag and the close button.
import type { MouseEvent } from 'react';
import { styleFactory } from '../../styles/StyleFactory';
import { useHover } from '../base/useHover';

export function NotificationRowHead({ name, tag, onRemove }: { name: string; tag: string; onRemove(): void }) {
  const s = styleFactory.layout.createNotificationCenterStyles();
  const { isHovered, bind } = useHover();
  const remove = (e: MouseEvent) => {
    e.stopPropagation();
    onRemove();
  };
  return (
    <div style={s.rowHead}>
      <span style={s.rowName} title={name}>
        {name}
      </span>
      <span style={s.tag}>{tag}</span>
      <button type="button" style={s.remove(isHovered)} {...bind} onClick={remove} data-testid="notification-remove">
        ×
      </button>
    </div>
  );
}
