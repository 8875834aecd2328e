// One extension tile (an MCP server, a skill): picture card, name below, right-click for its menu.
import { memo, type MouseEvent } from 'react';

export interface ExtensionTileProps {
  /** The key handed back to `onContextMenu`: a server id, a skill slug. */
  id: string;
  name: string;
  image: string;
  /** Drawn at half opacity (a disabled skill). */
  dimmed?: boolean;
  kind: string;
  onContextMenu: (e: MouseEvent, id: string) => void;
}

const wrapper = { display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 4, width: 70 } as const;
const card = {
  width: 55,
  height: 55,
  marginTop: 8,
  background: '#fff',
  border: '1px solid #e0e0e0',
  borderRadius: 12,
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
  overflow: 'hidden',
  boxSizing: 'border-box',
} as const;
const nameStyle = {
  fontSize: 12,
  fontWeight: 500,
  color: '#333',
  textAlign: 'center',
  lineHeight: 1.2,
  wordBreak: 'break-word',
  overflowWrap: 'anywhere',
  width: '100%',
} as const;

export const ExtensionTile = memo(function ExtensionTile({ id, name, image, dimmed, kind, onContextMenu }: ExtensionTileProps) {
  return (
    <div
      data-model-item=""
      data-testid="extension-tile"
      data-kind={kind}
      style={{ ...wrapper, opacity: dimmed ? 0.5 : 1 }}
      onContextMenu={(e) => {
        e.preventDefault();
        onContextMenu(e, id);
      }}
    >
      <div style={card}>
        <img src={image} alt={name} style={{ maxWidth: '100%', maxHeight: '100%', objectFit: 'contain' }} />
      </div>
      <div style={nameStyle}>{name}</div>
    </div>
  );
});
