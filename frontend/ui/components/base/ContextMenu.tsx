import { useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { styleFactory } from '../../styles/StyleFactory';
import { themeService } from '../../theme/ThemeService';

export interface ContextMenuItem {
  id: string;
  label: string;
  onClick?: () => void;
  danger?: boolean;
  children?: ContextMenuItem[];
}

export interface MenuPosition {
  x: number;
  y: number;
}

const MENU_WIDTH = 120;
const MENU_HEIGHT = 100;
const MARGIN = 10;

/** Keeps a menu of nominal size inside the window. */
export function clampMenuPosition(position: MenuPosition): MenuPosition {
  let { x, y } = position;
  if (x + MENU_WIDTH + MARGIN > window.innerWidth) x = window.innerWidth - MENU_WIDTH - MARGIN;
  if (y + MENU_HEIGHT + MARGIN > window.innerHeight) y = window.innerHeight - MENU_HEIGHT - MARGIN;
  return { x, y };
}

export interface ContextMenuProps {
  items: ContextMenuItem[];
  visible: boolean;
  position: MenuPosition;
  onClose: () => void;
}

export function ContextMenu({ items, visible, position, onClose }: ContextMenuProps) {
  const [highlighted, setHighlighted] = useState<string | null>(null);
  const [subHighlighted, setSubHighlighted] = useState<string | null>(null);
  const menuRef = useRef<HTMLDivElement | null>(null);
  const onCloseRef = useRef(onClose);
  // eslint-disable-next-line react-hooks/refs -- the document listeners, bound while open, call the latest onClose
  onCloseRef.current = onClose;

  useEffect(() => {
    if (!visible) return;
    const onClick = (e: MouseEvent) => {
      if (menuRef.current && e.target instanceof Node && menuRef.current.contains(e.target)) return;
      onCloseRef.current();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onCloseRef.current();
    };
    document.addEventListener('click', onClick);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('click', onClick);
      document.removeEventListener('keydown', onKey);
    };
  }, [visible]);

  if (!visible) return null;

  const s = styleFactory.createChatItemStyles();
  const danger = themeService.color('error');
  const at = clampMenuPosition(position);

  const choose = (item: ContextMenuItem) => {
    item.onClick?.();
    onClose();
  };

  const menu = (
    <div
      ref={menuRef}
      role="menu"
      style={{ ...s.contextMenu, left: at.x, top: at.y }}
      // The menu lives in a portal: keep its clicks from reaching the owner's handlers.
      onClick={(e) => e.stopPropagation()}
      onDoubleClick={(e) => e.stopPropagation()}
      onContextMenu={(e) => {
        e.preventDefault();
        e.stopPropagation();
      }}
    >
      {items.map((item) => {
        const hasChildren = !!item.children && item.children.length > 0;
        const isHighlighted = highlighted === item.id;
        return (
          <div key={item.id} style={{ position: 'relative' }}>
            <button
              type="button"
              role="menuitem"
              style={{
                ...s.menuItem,
                ...(isHighlighted ? s.hoverMenuItem : {}),
                ...(item.danger ? { color: danger } : {}),
                ...(hasChildren ? { display: 'flex', justifyContent: 'space-between', gap: '12px' } : {}),
              }}
              onMouseEnter={() => setHighlighted(item.id)}
              onClick={() => {
                if (!hasChildren) choose(item);
              }}
            >
              <span>{item.label}</span>
              {hasChildren ? <span>›</span> : null}
            </button>
            {hasChildren && isHighlighted ? (
              <div role="menu" style={{ ...s.contextMenu, position: 'absolute', left: '100%', top: 0, marginLeft: '4px' }}>
                {item.children!.map((child) => (
                  <button
                    key={child.id}
                    type="button"
                    role="menuitem"
                    style={{
                      ...s.menuItem,
                      ...(subHighlighted === child.id ? s.hoverMenuItem : {}),
                      ...(child.danger ? { color: danger } : {}),
                    }}
                    onMouseEnter={() => setSubHighlighted(child.id)}
                    onMouseLeave={() => setSubHighlighted(null)}
                    onClick={() => choose(child)}
                  >
                    {child.label}
                  </button>
                ))}
              </div>
            ) : null}
          </div>
        );
      })}
    </div>
  );
  return createPortal(menu, document.body);
}
