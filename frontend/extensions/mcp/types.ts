// The records of the user's MCP servers.
import type { ToolDefinition } from '../../agent/tools/types';

/** A saved MCP server; `env` values are in clear text everywhere but in its file. */
export interface MCPToolConfig {
  id: string;
  name: string;
  type: 'stdio';
  command: string;
  /** All arguments in one string, separated by single spaces. */
  args: string;
  env: Record<string, string>;
  cachedTools?: ToolDefinition[];
  [member: string]: unknown;
}

/** What the import dialog reads and the review form edits. */
export interface MCPToolInput {
  name: string;
  command: string;
  args: string;
  env: Record<string, string>;
}

export interface MCPToolInstance {
  config: MCPToolConfig;
  processId: string;
  tools: ToolDefinition[];
}

export const emptyToolInput = (): MCPToolInput => ({ name: '', command: '', args: '', env: {} });
