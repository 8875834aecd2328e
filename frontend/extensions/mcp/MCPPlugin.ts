// The tools of the user's MCP servers, offered to the agent; each server runs as a child process
// of the host and speaks JSON-RPC over its standard streams.
import { invoke, listen, type UnlistenFn } from '../../bridge';
import { createLogger, type TaggedLogger } from '../../data/logging/logger';
import { BaseToolPlugin } from '../../agent/tools/BaseToolPlugin';
import { ToolCategory, type ToolDefinition, type ToolHandler, type ToolResult } from '../../agent/tools/types';
import { getMCPToolRepository } from './MCPToolRepository';
import { toolAlias } from './toolNames';
import type { MCPToolConfig, MCPToolInstance } from './types';

const logger = createLogger('MCPPlugin');

export const MCP_REQUEST_TIMEOUT_MS = 30_000;
export const MCP_PROTOCOL_VERSION = '2024-11-05';

interface Waiting {
  method: string;
  resolve: (result: unknown) => void;
  reject: (error: unknown) => void;
}

interface McpTool {
  name?: unknown;
  description?: unknown;
  inputSchema?: unknown;
}

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);

/** What "mcp-exit-<id>" carries: how the server's process ended, both null when it only closed its output. */
interface ExitPayload {
  code?: number | null;
  signal?: number | null;
}

function exitText(payload: unknown): string {
  const { code, signal } = (isObject(payload) ? payload : {}) as ExitPayload;
  if (typeof code === 'number') return `MCP server exited (exit code ${code})`;
  if (typeof signal === 'number') return `MCP server exited (signal ${signal})`;
  return 'MCP server closed its output';
}

function overflowText(payload: unknown): string {
  const limit = isObject(payload) && typeof payload.limit === 'number' ? payload.limit : 0;
  return `MCP server line over ${limit / 2 ** 20} MiB dropped`;
}

/** The client's answer to a request a server sends: only ping is known. */
function answerFor(method: unknown): { result: unknown; error: unknown } {
  if (method === 'ping') return { result: {}, error: null };
  return { result: null, error: { code: -32601, message: 'Method not found' } };
}

/** The text form of what failed: an error as "Error: <message>", the host's string as it is. */
export function failureText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return String(error);
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}

/** Readable text of a JSON-RPC error object. */
function rpcErrorText(error: unknown): string {
  if (!isObject(error)) return failureText(error);
  const code = typeof error.code === 'number' ? ` ${error.code}` : '';
  const message = typeof error.message === 'string' ? error.message : JSON.stringify(error);
  const data = error.data === undefined ? '' : ` (${failureText(error.data)})`;
  return `MCP error${code}: ${message}${data}`;
}

export function toToolDefinition(tool: McpTool): ToolDefinition {
  return {
    type: 'function',
    function: {
      name: String(tool.name),
      description: typeof tool.description === 'string' ? tool.description : '',
      parameters: isObject(tool.inputSchema) ? tool.inputSchema : { type: 'object', properties: {} },
    },
  };
}

/** The program's arguments: split at single spaces, empty and blank pieces dropped. */
export function splitArgs(args: unknown): string[] {
  return String(args ?? '')
    .split(' ')
    .filter((piece) => piece.trim() !== '');
}

// Only a real {name, arguments} wrapper is unwrapped; a tool's own `name` argument is kept.
function pickArguments(args: unknown, schema: Record<string, unknown> | undefined): unknown {
  const declares = (member: string) => isObject(schema?.properties) && member in (schema!.properties as object);
  if (
    isObject(args) &&
    isObject(args.arguments) &&
    Object.keys(args).every((k) => k === 'name' || k === 'arguments') &&
    !declares('arguments')
  ) {
    return args.arguments;
  }
  return isObject(args) ? args : {};
}

function contentText(content: unknown): string {
  if (typeof content === 'string') return content;
  if (Array.isArray(content)) {
    const texts = content.filter((c) => isObject(c) && typeof c.text === 'string').map((c) => (c as { text: string }).text);
    if (texts.length > 0) return texts.join('\n');
  }
  return JSON.stringify(content);
}

function resultText(result: unknown): string {
  const content = isObject(result) ? result.content : undefined;
  if (typeof content === 'string') return content;
  if (content) return JSON.stringify(content);
  return JSON.stringify(result) ?? 'null';
}

export class MCPPlugin extends BaseToolPlugin {
  readonly name = 'mcp-tools';
  readonly description = 'User-added MCP tools (stdio)';
  protected override readonly logger: TaggedLogger = logger;

  readonly toolInstances = new Map<string, MCPToolInstance>();
  readonly pendingRequests = new Map<string, Map<number, Waiting>>();
  readonly unlistenFns = new Map<string, UnlistenFn>();

  private firstInit: Promise<void> | null = null;
  private readonly starting = new Map<string, Promise<void>>();
  // Replies may overtake the answer of send_mcp_request that names their id: they are held while
  // a request of that server is being sent, and dropped once none is.
  private readonly sending = new Map<string, number>();
  private readonly heldReplies = new Map<string, Map<number, Record<string, unknown>>>();
  // Which server a registered tool name answers for, so removing one server leaves another's tools.
  private readonly owners = new Map<string, string>();
  // Servers whose output has ended, with the reason: nothing they are asked can be answered any more.
  private readonly ended = new Map<string, string>();

  override initialize(): Promise<void> {
    this.firstInit ??= super.initialize();
    return this.firstInit;
  }

  protected override async onInitialize(): Promise<void> {
    logger.info('[MCPPlugin] Initialized');
    let configs: MCPToolConfig[] = [];
    try {
      configs = await getMCPToolRepository().findAllTools();
    } catch (error) {
      logger.error('[MCPPlugin] Failed to load saved tools:', error);
    }
    for (const config of configs) {
      try {
        if (this.toolInstances.has(config.id)) continue;
        const cached = Array.isArray(config.cachedTools) ? config.cachedTools : [];
        if (cached.length > 0) {
          this.registerServerTools(config.id, cached);
          this.toolInstances.set(config.id, { config, processId: config.id, tools: cached });
          logger.info(`[MCPPlugin] Loaded ${cached.length} tools from cache: ${config.name}`);
        } else {
          await this.addMcpTool(config);
        }
      } catch (error) {
        logger.error(`[MCPPlugin] Failed to restore tool ${config.name}:`, error);
      }
    }
  }

  // ---- servers ----

  private registerServerTools(serverId: string, tools: ToolDefinition[]): void {
    for (const tool of tools) {
      const original = tool.function.name;
      const alias = toolAlias(original);
      const definition: ToolDefinition = { ...tool, function: { ...tool.function, name: alias } };
      this.registerTool(definition, this.createToolHandler(serverId, original), ToolCategory.EXTERNAL);
      this.owners.set(alias, serverId);
    }
  }

  // One start per server at a time: a call that needs a server being started waits for that start.
  private track(id: string, work: Promise<void>): Promise<void> {
    this.starting.set(id, work);
    const forget = () => {
      if (this.starting.get(id) === work) this.starting.delete(id);
    };
    work.then(forget, forget);
    return work;
  }

  /** The process, its reply listener and its map of waiting requests; from then on it counts as started. */
  private async startProcess(config: MCPToolConfig): Promise<void> {
    const id = config.id;
    await invoke<null>('spawn_mcp_process', {
      processId: id,
      command: config.command,
      args: splitArgs(config.args),
      envVars: config.env,
    });
    const unlisteners = await Promise.all([
      listen<unknown>(`mcp-response-${id}`, (event) => this.onReply(id, event.payload)),
      // The end of the output, or a line too long to keep: the replies waited for will never come.
      listen<unknown>(`mcp-exit-${id}`, (event) => {
        const reason = exitText(event.payload);
        this.ended.set(id, reason);
        this.failWaiting(id, reason);
      }),
      listen<unknown>(`mcp-overflow-${id}`, (event) => this.failWaiting(id, overflowText(event.payload))),
    ]);
    this.unlistenFns.get(id)?.();
    this.unlistenFns.set(id, () => unlisteners.forEach((unlisten) => unlisten()));
    this.ended.delete(id);
    this.pendingRequests.set(id, new Map());
  }

  private async handshake(id: string): Promise<void> {
    await this.callMcpMethod(id, 'initialize', {
      protocolVersion: MCP_PROTOCOL_VERSION,
      capabilities: {},
      clientInfo: { name: 'orvel-agent', version: '1.0.0' },
    });
    // The handshake closes with a notification: no id, so the server sends no reply to it.
    await invoke<null>('send_mcp_notification', { processId: id, method: 'notifications/initialized', params: {} });
  }

  private startServer(config: MCPToolConfig): Promise<void> {
    return (
      this.starting.get(config.id) ??
      this.track(
        config.id,
        (async () => {
          await this.startProcess(config);
          await this.handshake(config.id);
        })(),
      )
    );
  }

  private failWaiting(serverId: string, reason: string): void {
    const waiting = this.pendingRequests.get(serverId);
    for (const [n, entry] of waiting ?? []) {
      waiting!.delete(n);
      entry.reject(new Error(`${reason}: ${entry.method}`));
    }
  }

  private onReply(serverId: string, payload: unknown): void {
    if (!isObject(payload)) return;
    // A server's own requests and notifications carry a method and are never replies; its requests
    // are answered at once, so no server waits on us.
    if ('method' in payload) {
      if (typeof payload.id === 'string' || typeof payload.id === 'number') {
        const answer = answerFor(payload.method);
        void invoke('send_mcp_response', { processId: serverId, id: payload.id, ...answer }).catch(() => undefined);
      }
      return;
    }
    const id = payload.id;
    if (typeof id !== 'number') return;
    const waiting = this.pendingRequests.get(serverId);
    const entry = waiting?.get(id);
    if (entry) {
      waiting!.delete(id);
      settle(entry, payload);
      return;
    }
    if ((this.sending.get(serverId) ?? 0) > 0) {
      let held = this.heldReplies.get(serverId);
      if (!held) this.heldReplies.set(serverId, (held = new Map()));
      held.set(id, payload);
    }
  }

  private doneSending(processId: string): number {
    const left = (this.sending.get(processId) ?? 1) - 1;
    if (left > 0) this.sending.set(processId, left);
    else {
      this.sending.delete(processId);
      this.heldReplies.delete(processId);
    }
    return left;
  }

  async callMcpMethod(processId: string, method: string, params: unknown): Promise<unknown> {
    this.sending.set(processId, (this.sending.get(processId) ?? 0) + 1);
    let answer: { id: number };
    try {
      answer = await invoke<{ id: number }>('send_mcp_request', { processId, method, params });
    } catch (error) {
      this.doneSending(processId);
      throw error;
    }
    const n = answer.id;
    const early = this.heldReplies.get(processId)?.get(n);
    this.heldReplies.get(processId)?.delete(n);
    const waiting = this.pendingRequests.get(processId);
    this.doneSending(processId);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        waiting?.delete(n);
        reject(new Error(`MCP request timeout: ${method}`));
      }, MCP_REQUEST_TIMEOUT_MS);
      const entry: Waiting = {
        method,
        resolve: (v) => {
          clearTimeout(timer);
          resolve(v);
        },
        reject: (e) => {
          clearTimeout(timer);
          reject(e);
        },
      };
      const gone = this.ended.get(processId);
      if (early) settle(entry, early);
      else if (gone !== undefined) entry.reject(new Error(`${gone}: ${method}`));
      else waiting?.set(n, entry);
    });
  }

  async listMcpTools(processId: string, config: MCPToolConfig): Promise<ToolDefinition[]> {
    void config;
    try {
      await this.handshake(processId);
      const result = await this.callMcpMethod(processId, 'tools/list', {});
      const tools = isObject(result) && Array.isArray(result.tools) ? (result.tools as McpTool[]) : [];
      return tools.filter((t) => isObject(t) && typeof t.name === 'string').map(toToolDefinition);
    } catch (error) {
      logger.error('[MCPPlugin] Failed to list tools:', error);
      return [];
    }
  }

  /** `onFailure` gets the text of what failed when the answer is false. */
  async addMcpTool(config: MCPToolConfig, onFailure?: (failure: string) => void): Promise<boolean> {
    try {
      // The arguments stay out of the log: they can carry tokens.
      logger.info(`[MCPPlugin] Adding MCP tool: ${config.name} (${config.command}${config.args ? ' ***' : ''})`);
      let tools: ToolDefinition[] = [];
      await this.track(
        config.id,
        (async () => {
          await this.startProcess(config);
          tools = await this.listMcpTools(config.id, config);
        })(),
      );
      this.registerServerTools(config.id, tools);
      this.toolInstances.set(config.id, { config, processId: config.id, tools });
      await getMCPToolRepository().saveTool({ ...config, cachedTools: tools });
      logger.info(`[MCPPlugin] Added ${tools.length} tools from ${config.name}`);
      return true;
    } catch (error) {
      logger.error(`[MCPPlugin] Failed to add tool ${config.name}:`, error);
      onFailure?.(failureText(error));
      return false;
    }
  }

  createToolHandler(serverId: string, toolName: string): ToolHandler {
    return async (args: unknown): Promise<ToolResult> => {
      const instance = this.toolInstances.get(serverId);
      if (!instance) return { success: false, result: null, error: 'Process not found' };
      try {
        const starting = this.starting.get(serverId);
        if (starting) await starting;
        else if (!this.pendingRequests.has(serverId)) await this.startServer(instance.config);
      } catch (error) {
        logger.error('[MCPPlugin] Failed to start process:', error);
        return { success: false, result: null, error: `Failed to start process: ${failureText(error)}` };
      }
      try {
        logger.info('[MCPPlugin] Tool call args:', JSON.stringify(args));
        const schema = instance.tools.find((t) => t.function.name === toolName)?.function.parameters;
        const chosen = pickArguments(args, schema);
        logger.info('[MCPPlugin] Calling MCP tool:', toolName, chosen);
        const result = await this.callMcpMethod(serverId, 'tools/call', { name: toolName, arguments: chosen });
        if (isObject(result) && result.isError === true) {
          const text = contentText(result.content ?? result);
          return { success: false, result: null, error: text };
        }
        return { success: true, result: resultText(result) };
      } catch (error) {
        logger.error('[MCPPlugin] Tool call failed:', error);
        return { success: false, result: null, error: failureText(error) };
      }
    };
  }

  async removeMcpTool(id: string): Promise<boolean> {
    const instance = this.toolInstances.get(id);
    if (!instance) {
      logger.warn(`[MCPPlugin] Tool not found: ${id}`);
      return false;
    }
    try {
      for (const tool of instance.tools) {
        const alias = toolAlias(tool.function.name);
        if (this.owners.get(alias) !== id) continue;
        this.unregisterTool(alias);
        this.owners.delete(alias);
        // Another server offering the same tool takes the name back.
        const other = [...this.toolInstances.values()]
          .filter((i) => i.processId !== id && i.tools.some((t) => t.function.name === tool.function.name))
          .pop();
        if (other)
          this.registerServerTools(
            other.processId,
            other.tools.filter((t) => t.function.name === tool.function.name),
          );
      }
      this.unlistenFns.get(id)?.();
      this.unlistenFns.delete(id);
      this.pendingRequests.delete(id);
      this.ended.delete(id);
      try {
        await invoke<null>('kill_mcp_process', { processId: id });
      } catch (error) {
        logger.warn('[MCPPlugin] Kill process failed (may have already exited):', error);
      }
      this.toolInstances.delete(id);
      logger.info(`[MCPPlugin] Removed MCP tool: ${id}`);
      return true;
    } catch (error) {
      logger.error(`[MCPPlugin] Failed to remove tool ${id}:`, error);
      return false;
    }
  }

  getMcpTools(): Array<{ id: string; name: string; toolNames: string[]; command: string }> {
    return [...this.toolInstances.values()].map((i) => ({
      id: i.processId,
      name: i.config.name,
      toolNames: i.tools.map((t) => t.function.name),
      command: `${i.config.command} ${i.config.args}`,
    }));
  }
}

function settle(entry: Waiting, payload: Record<string, unknown>): void {
  if (payload.error) entry.reject(rpcErrorText(payload.error));
  else entry.resolve(payload.result);
}

let shared: MCPPlugin | undefined;

/** The one MCP plugin, shared by every agent run and the models page. */
export function getMCPPlugin(): MCPPlugin {
  shared ??= new MCPPlugin();
  return shared;
}

/** Tests only: forgets the shared instance. */
export function resetMCPPluginForTests(): void {
  shared = undefined;
}
