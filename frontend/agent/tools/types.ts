// Shared records of the tool platform.

export const ToolCategory = {
  BUSINESS: 'business',
  ORCHESTRATION: 'orchestration',
  EXTERNAL: 'external',
  SYSTEM: 'system',
  FILE_SYSTEM: 'file_system',
} as const;

export type ToolCategoryValue = (typeof ToolCategory)[keyof typeof ToolCategory];

export interface ToolDefinition {
  type: 'function';
  function: {
    name: string;
    description: string;
    parameters: Record<string, unknown>;
  };
}

export interface ToolCall {
  id: string;
  type: 'function';
  function: { name: string; arguments: string };
}

export interface ToolExecutionContext {
  userId: string;
  conversationId?: string;
  messageId?: string;
  requestId: string;
  timestamp: number;
}

export interface ToolResult {
  success: boolean;
  result: unknown;
  error?: string;
  duration?: number;
}

// `never` lets each handler name the arguments it expects; the model's JSON reaches it unchecked.
export type ToolHandler = (args: never, context: ToolExecutionContext) => Promise<ToolResult>;

export interface ToolRegistration {
  definition: ToolDefinition;
  handler: ToolHandler;
  category: ToolCategoryValue;
}
