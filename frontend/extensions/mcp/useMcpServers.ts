// The models page's MCP half: the server list, the import dialog and review form, adding and removing.
import { useCallback, useEffect, useState } from 'react';
import type { TaggedLogger } from '../../data/logging/logger';
import { useTileMenu } from '../tiles/useTileMenu';
import { failureText, getMCPPlugin } from './MCPPlugin';
import { getMCPToolRepository } from './MCPToolRepository';
import type { MCPServerEntry } from './MCPGrid';
import { emptyToolInput, type MCPToolConfig, type MCPToolInput } from './types';

export function useMcpServers(logger: TaggedLogger, setBusy: (busy: boolean) => void) {
  const [servers, setServers] = useState<MCPServerEntry[]>([]);
  const [importOpen, setImportOpen] = useState(false);
  const [formOpen, setFormOpen] = useState(false);
  const [lastImport, setLastImport] = useState<{ input: MCPToolInput; round: number }>(() => ({ input: emptyToolInput(), round: 0 }));
  // What made the last add fail, shown in the review form until the next try or closing.
  const [addError, setAddError] = useState('');

  const reload = useCallback(async () => {
    try {
      const configs = await getMCPToolRepository().findAllTools();
      setServers(configs.map((c) => ({ id: c.id, name: c.name })));
    } catch (error) {
      logger.error('[ModelManager] Failed to load MCP tools:', error);
    }
  }, [logger]);

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- reload sets state only after its read resolves
    void reload();
  }, [reload]);

  const openImport = useCallback(() => setImportOpen(true), []);

  const onImported = (input: MCPToolInput) => {
    setLastImport((last) => ({ input, round: last.round + 1 }));
    setAddError('');
    setImportOpen(false);
    setFormOpen(true);
  };

  const addServer = async (input: MCPToolInput) => {
    setBusy(true);
    setAddError('');
    try {
      const config: MCPToolConfig = {
        id: `mcp_${Date.now()}`,
        name: input.name,
        type: 'stdio',
        command: input.command,
        args: input.args,
        env: input.env,
      };
      let failure = '';
      const added = await getMCPPlugin().addMcpTool(config, (text) => (failure = text));
      if (added) {
        logger.info(`[ModelManager] MCP tool added: ${input.name}`);
        void reload();
        setFormOpen(false);
      } else {
        // The form stays open with what the user entered, saying why.
        logger.error(`[ModelManager] Failed to add MCP tool: ${input.name}`);
        setAddError(failure || `Failed to add MCP tool: ${input.name}`);
      }
    } catch (error) {
      logger.error('[ModelManager] Error adding MCP tool:', error);
      setAddError(failureText(error));
    } finally {
      setBusy(false);
    }
  };

  const tileMenu = useTileMenu(
    'delete-mcp',
    async (id) => {
      await getMCPPlugin().removeMcpTool(id);
      await getMCPToolRepository().deleteTool(id);
      await reload();
    },
    (error) => logger.error('[ModelManager] Failed to delete MCP tool:', error),
  );

  return {
    servers,
    importOpen,
    openImport,
    closeImport: () => setImportOpen(false),
    onImported,
    formOpen,
    closeForm: () => {
      setFormOpen(false);
      setAddError('');
    },
    lastImport,
    addError,
    addServer,
    tileMenu,
  };
}
