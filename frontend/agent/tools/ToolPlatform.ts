// The registry through which one agent run lists and executes its tools.
import { createLogger } from '../../data/logging/logger';
import { errorMessage, type BaseToolPlugin } from './BaseToolPlugin';
import type { ToolCall, ToolDefinition, ToolExecutionContext, ToolResult } from './types';

const logger = createLogger('ToolPlatform');

export class ToolPlatform {
  readonly plugins = new Map<string, BaseToolPlugin>();
  readonly toolToPlugin = new Map<string, string>();
  initialized = false;
  private initPromise: Promise<void> | null = null;

  registerPlugin(plugin: BaseToolPlugin): void {
    if (this.plugins.has(plugin.name)) {
      logger.warn(`[ToolPlatform] Plugin already exists: ${plugin.name}, will override`);
    }
    this.plugins.set(plugin.name, plugin);
  }

  async initialize(): Promise<void> {
    if (this.initialized) return;
    if (!this.initPromise) {
      this.initPromise = this.initializeAll().then(() => {
        this.initialized = true;
      });
    }
    await this.initPromise;
  }

  // Plugins start together; each one's tools are mapped as it finishes, so on a name clash
  // the plugin that finished last wins.
  private async initializeAll(): Promise<void> {
    const runs = Array.from(this.plugins.values(), async (plugin) => {
      try {
        await plugin.initialize();
      } catch (error) {
        logger.error(`[ToolPlatform] Plugin initialization failed: ${plugin.name}`, error);
        return;
      }
      for (const def of plugin.getTools()) {
        const toolName = def.function.name;
        if (this.toolToPlugin.has(toolName)) logger.warn(`[ToolPlatform] Tool duplicate registration: ${toolName}`);
        this.toolToPlugin.set(toolName, plugin.name);
      }
    });
    await Promise.all(runs);
  }

  async getAllTools(): Promise<ToolDefinition[]> {
    if (!this.initialized) await this.initialize();
    return this.listTools();
  }

  getAllToolsSync(): ToolDefinition[] {
    if (!this.initialized) {
      logger.warn('[ToolPlatform] Platform not initialized, please call initialize() first or use await getAllTools()');
      return [];
    }
    return this.listTools();
  }

  private listTools(): ToolDefinition[] {
    const all: ToolDefinition[] = [];
    for (const plugin of this.plugins.values()) {
      try {
        all.push(...plugin.getTools());
      } catch (error) {
        logger.error(`[ToolPlatform] Failed to get plugin tools: ${plugin.name}`, error);
      }
    }
    return all;
  }

  async executeTool(call: ToolCall, context: Partial<ToolExecutionContext> = {}): Promise<ToolResult> {
    const toolName = call.function.name;
    const pluginName = this.toolToPlugin.get(toolName);
    if (pluginName === undefined) {
      logger.error(`[ToolPlatform] Tool not found: ${toolName}`);
      return { success: false, result: null, error: `Tool not found: ${toolName}` };
    }
    const plugin = this.plugins.get(pluginName);
    if (!plugin) {
      logger.error(`[ToolPlatform] Plugin not found: ${pluginName}`);
      return { success: false, result: null, error: `Plugin not found: ${pluginName}` };
    }
    const now = Date.now();
    const fullContext: ToolExecutionContext = {
      userId: context.userId || 'anonymous',
      conversationId: context.conversationId,
      messageId: context.messageId,
      requestId: context.requestId || `req_${now}`,
      timestamp: now,
    };
    let args: unknown;
    try {
      args = JSON.parse(call.function.arguments);
    } catch {
      logger.error(`[ToolPlatform] Failed to parse arguments: ${call.function.arguments}`);
      return { success: false, result: null, error: 'Failed to parse arguments' };
    }
    const started = Date.now();
    try {
      const result = await plugin.execute(toolName, args, fullContext);
      return { ...result, duration: Date.now() - started };
    } catch (error) {
      logger.error(`[ToolPlatform] Tool execution failed: ${toolName}`, error);
      return { success: false, result: null, error: errorMessage(error), duration: Date.now() - started };
    }
  }
}
