// The one-item menu of an extension tile: a right-click remembers the tile's key, "删除" removes
// it, and the menu closes whatever the removal did.
import { useCallback, useState, type MouseEvent } from 'react';
import { ContextMenu, type ContextMenuItem, type MenuPosition } from '../../ui/components/base/ContextMenu';

export interface TileMenuState {
  menu: { position: MenuPosition; key: string } | null;
  menuItems: ContextMenuItem[];
  onTileContextMenu: (e: MouseEvent, key: string) => void;
  closeMenu: () => void;
}

export function useTileMenu(itemId: string, remove: (key: string) => Promise<void>, onFailure: (error: unknown) => void): TileMenuState {
  const [menu, setMenu] = useState<TileMenuState['menu']>(null);

  const onTileContextMenu = useCallback((e: MouseEvent, key: string) => {
    setMenu({ position: { x: e.clientX, y: e.clientY }, key });
  }, []);

  const removeTarget = async () => {
    const key = menu?.key;
    try {
      if (key !== undefined) await remove(key);
    } catch (error) {
      onFailure(error);
    } finally {
      setMenu(null);
    }
  };

  return {
    menu,
    menuItems: [{ id: itemId, label: '删除', onClick: () => void removeTarget() }],
    onTileContextMenu,
    closeMenu: () => setMenu(null),
  };
}

export function TileMenu({ state }: { state: TileMenuState }) {
  return (
    <ContextMenu
      items={state.menuItems}
      visible={state.menu !== null}
      position={state.menu?.position ?? { x: 0, y: 0 }}
      onClose={state.closeMenu}
    />
  );
}
