// The models page's right-click add menu.
import type { ContextMenuItem } from '../../ui/components/base/ContextMenu';

export type AddMenuId = 'add-model' | 'add-mcp' | 'add-skill';

export function getAddMenuItems(onChoose: (id: AddMenuId) => void): ContextMenuItem[] {
  return [
    { id: 'add-model', label: '添加模型', onClick: () => onChoose('add-model') },
    { id: 'add-mcp', label: '添加 MCP', onClick: () => onChoose('add-mcp') },
    { id: 'add-skill', label: '添加 Skills', onClick: () => onChoose('add-skill') },
  ];
}
