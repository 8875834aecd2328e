// Base of every tool plugin: its tool table, one-time initialisation, and handlers that never throw.
import { createLogger, type TaggedLogger } from '../../data/logging/logger';
import type { ToolCategoryValue, ToolDefinition, ToolExecutionContext, ToolHandler, ToolRegistration, ToolResult } from './types';

const baseLogger = createLogger('BaseToolPlugin');

export function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : 'Unknown error';
}

export abstract class BaseToolPlugin {
  abstract readonly name: string;
  abstract readonly description: string;
  readonly tools = new Map<string, ToolRegistration>();
  initialized = false;
  protected readonly logger: TaggedLogger = baseLogger;

  async initialize(): Promise<void> {
    if (this.initialized) {
      this.logger.debug(`[${this.name}] Plugin already initialized, skipping`);
      return;
    }
    this.logger.debug(`[${this.name}] Starting initialization...`);
    await this.onInitialize();
    this.initialized = true;
    this.logger.debug(`[${this.name}] Initialization complete (${this.tools.size} tools)`);
  }

  protected async onInitialize(): Promise<void> {}

  async refresh(): Promise<void> {
    await this.onRefresh();
    this.initialized = true;
    this.logger.debug(`[${this.name}] Tools refreshed (${this.tools.size} tools)`);
  }

  protected async onRefresh(): Promise<void> {
    this.logger.debug(`[${this.name}] Refresh method not implemented`);
  }

  registerTool(definition: ToolDefinition, handler: ToolHandler, category: ToolCategoryValue): void {
    const toolName = definition.function.name;
    if (this.tools.has(toolName)) {
      this.logger.warn(`[${this.name}] Tool duplicate registration: ${toolName}`);
    }
    // Map.set keeps an existing key's place, so a re-registered tool keeps its position.
    this.tools.set(toolName, { definition, handler, category });
    this.logger.debug(`[${this.name}] Registered tool: ${toolName}`);
  }

  unregisterTool(toolName: string): void {
    if (this.tools.delete(toolName)) this.logger.debug(`[${this.name}] Unregistered tool: ${toolName}`);
  }

  hasTool(toolName: string): boolean {
    return this.tools.has(toolName);
  }

  getTools(): ToolDefinition[] {
    return Array.from(this.tools.values(), (t) => t.definition);
  }

  async execute(toolName: string, args: unknown, context: ToolExecutionContext): Promise<ToolResult> {
    const entry = this.tools.get(toolName);
    if (!entry) return { success: false, result: null, error: `Tool not found: ${toolName}` };
    this.logger.debug(`[${this.name}] Executing tool: ${toolName}`);
    try {
      return await entry.handler(args as never, context);
    } catch (error) {
      this.logger.error(`[${this.name}] Tool execution failed: ${toolName}`, error);
      return { success: false, result: null, error: errorMessage(error) };
    }
  }
}
