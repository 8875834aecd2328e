// Records of one run's memory.
import type { ToolCall } from '../tools/types';

export interface ActionSource {
  modelId: string;
  modelName: string;
  type: 'main' | 'sub';
  callDepth: number;
}

export type ActionStatus = 'running' | 'completed' | 'failed';

export interface MemoryAction {
  id: string;
  actionType: string;
  source: ActionSource;
  description: string;
  input?: string;
  output?: string;
  status: ActionStatus;
  timestamp: number;
  metadata?: Record<string, unknown>;
}

export interface GridActionGroup {
  gridId: string;
  gridName: string;
  gridType: 'main' | 'sub';
  actions: MemoryAction[];
}

export interface MemoryMessage {
  role: 'user' | 'assistant' | 'tool';
  content: string;
  source: ActionSource;
  toolCalls?: ToolCall[];
  toolCallId?: string;
  timestamp: number;
}

export interface DecisionRecord {
  id: string;
  type: string;
  description: string;
  reasoning: string;
  input: string;
  output: string;
  executed: boolean;
  timestamp: number;
}

export interface StoredToolResult {
  toolCallId: string;
  toolName: string;
  result: string;
  success: boolean;
  error?: string;
  duration: number;
  timestamp: number;
  executedBy: ActionSource;
}

export interface SubModelExecution {
  id: string;
  modelId: string;
  modelName: string;
  task: string;
  status: ActionStatus;
  result?: string;
  startTime: number;
  endTime?: number;
}
