// Records of one chat-completion call.
import type { ToolCall, ToolDefinition } from '../tools/types';

export interface ChatCompletionMessage {
  role: 'system' | 'user' | 'assistant' | 'tool';
  content: string;
  reasoning_content?: string;
  tool_calls?: ToolCall[];
  tool_call_id?: string;
}

export interface CustomModelConfig {
  id: string;
  baseUrl: string;
  apiKey: string;
  modelName: string;
  provider: string;
  endpoint?: string;
  extraBody?: Record<string, unknown>;
}

export interface ModelCallResult {
  content: string;
  reasoningContent: string;
  toolCalls?: ToolCall[];
}

export interface CompletionOptions {
  tools?: ToolDefinition[];
  signal?: AbortSignal;
  stream?: boolean;
}

/** The registered model as the engine reads it. */
export interface ModelRecordLike {
  id: string;
  name: string;
  provider?: string;
  modelName?: string;
  apiKey?: string;
  baseUrl?: string;
  logo?: string;
}
