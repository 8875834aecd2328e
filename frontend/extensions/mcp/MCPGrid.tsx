// The row of MCP server tiles; shown only when there are servers.
import { memo, type MouseEvent } from 'react';
import { ExtensionRow } from '../tiles/ExtensionRow';
import { ExtensionTile } from '../tiles/ExtensionTile';

export interface MCPServerEntry {
  id: string;
  name: string;
}

export interface MCPGridProps {
  servers: MCPServerEntry[];
  onContextMenu: (e: MouseEvent, id: string) => void;
}

export const MCPGrid = memo(function MCPGrid({ servers, onContextMenu }: MCPGridProps) {
  if (servers.length === 0) return null;
  return (
    <ExtensionRow testId="mcp-row">
      {servers.map((s) => (
        <ExtensionTile key={s.id} id={s.id} name={s.name} image="/tool.png" kind="mcp" onContextMenu={onContextMenu} />
      ))}
    </ExtensionRow>
  );
});
