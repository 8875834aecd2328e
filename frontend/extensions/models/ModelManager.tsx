// The models page: the registered models, the MCP servers, the skills, and the add menu that opens the add dialogs.
import { useCallback, useRef, useState, type CSSProperties, type MouseEvent } from 'react';
import { createLogger } from '../../data/logging/logger';
import type { AddModelInput, ModelRecord } from '../../data/models/types';
import { ContextMenu } from '../../ui/components/base/ContextMenu';
import { columnsOf, equalColumns, useFittedColumns } from '../../ui/components/base/fittedColumns';
import { styleFactory } from '../../ui/styles/StyleFactory';
import { AddModelModal } from './AddModelModal';
import { getAddMenuItems, type AddMenuId } from './addMenu';
import { ModelGrid } from './ModelGrid';
import { MCPGrid } from '../mcp/MCPGrid';
import { MCPJsonImportModal } from '../mcp/MCPJsonImportModal';
import { MCPToolForm } from '../mcp/MCPToolForm';
import { useMcpServers } from '../mcp/useMcpServers';
import { SkillGrid } from '../skills/SkillGrid';
import { SkillUploadModal } from '../skills/SkillUploadModal';
import { useSkills } from '../skills/useSkills';
import { TILE_COLUMNS } from '../tiles/ExtensionRow';
import { TileMenu } from '../tiles/useTileMenu';

const logger = createLogger('ModelManager');

export interface ModelManagerProps {
  models: ModelRecord[];
  activeModelId: string | null;
  onSelectModel: (id: string) => void;
  onAddModel: (input: AddModelInput) => Promise<unknown>;
  onDeleteModel: (id: string) => Promise<unknown> | void;
}

export function ModelManager({ models, activeModelId, onSelectModel, onAddModel, onDeleteModel }: ModelManagerProps) {
  const [addModelOpen, setAddModelOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const container = styleFactory.createModelContainerStyles();
  const grid = styleFactory.createModelGridStyles();
  const gridRef = useRef<HTMLDivElement | null>(null);
  const tileWidth = parseFloat(String(styleFactory.createModelItemStyles().wrapper.width)) || 0;
  const gap = parseFloat(String(grid.container.gap)) || 0;
  // As many columns as fit the page; the extension rows below take the same count.
  const most = columnsOf(grid.container.gridTemplateColumns);
  const columns = useFittedColumns(gridRef, tileWidth, gap, most) ?? most;
  const gridStyle = { ...grid.container, gridTemplateColumns: equalColumns(columns), [TILE_COLUMNS]: columns } as CSSProperties;
  const mcp = useMcpServers(logger, setBusy);
  const { openImport } = mcp;
  const skills = useSkills(logger);
  const { openUpload } = skills;

  const onContextMenu = (e: MouseEvent) => {
    if ((e.target as Element).closest?.('[data-model-item]')) return;
    e.preventDefault();
    setMenu({ x: e.clientX, y: e.clientY });
  };

  const onChoose = useCallback(
    (id: AddMenuId) => {
      if (id === 'add-model') setAddModelOpen(true);
      if (id === 'add-mcp') openImport();
      if (id === 'add-skill') openUpload();
      setMenu(null);
    },
    [openImport, openUpload],
  );

  const submit = async (input: AddModelInput) => {
    setBusy(true);
    try {
      await onAddModel(input);
      setAddModelOpen(false);
    } catch (error) {
      logger.error('Failed to add model:', error);
    } finally {
      setBusy(false);
    }
  };

  const remove = useCallback(
    (id: string) => {
      Promise.resolve(onDeleteModel(id)).catch(() => undefined);
    },
    [onDeleteModel],
  );

  return (
    // Fills the main area, so a right-click anywhere on it opens the add menu.
    <div style={{ ...container.wrapper, flex: 1, minHeight: 0 }} onContextMenu={onContextMenu} data-testid="model-manager">
      <div style={container.content}>
        <div ref={gridRef} style={gridStyle} data-testid="model-grid" data-columns={columns}>
          <ModelGrid models={models} activeModelId={activeModelId} onSelectModel={onSelectModel} onDeleteModel={remove} />
          <MCPGrid servers={mcp.servers} onContextMenu={mcp.tileMenu.onTileContextMenu} />
          <SkillGrid skills={skills.skills} onContextMenu={skills.tileMenu.onTileContextMenu} />
        </div>
      </div>
      <ContextMenu
        items={getAddMenuItems(onChoose)}
        visible={menu !== null}
        position={menu ?? { x: 0, y: 0 }}
        onClose={() => setMenu(null)}
      />
      <AddModelModal isOpen={addModelOpen} onClose={() => setAddModelOpen(false)} onSubmit={submit} isLoading={busy} />
      <TileMenu state={mcp.tileMenu} />
      <MCPJsonImportModal isOpen={mcp.importOpen} onClose={mcp.closeImport} onSubmit={mcp.onImported} />
      <MCPToolForm
        key={mcp.lastImport.round}
        isOpen={mcp.formOpen}
        onClose={mcp.closeForm}
        onSubmit={mcp.addServer}
        isLoading={busy}
        initialData={mcp.lastImport.input}
        error={mcp.addError}
      />
      <TileMenu state={skills.tileMenu} />
      <SkillUploadModal isOpen={skills.uploadOpen} onClose={skills.closeUpload} onUploadSuccess={skills.onUploaded} />
    </div>
  );
}

export default ModelManager;
