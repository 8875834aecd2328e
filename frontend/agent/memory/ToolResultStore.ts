// Results of the main model's tool calls by tool-call id, newest 100 kept.
import { truncateContent } from './truncate';
import type { ActionSource, StoredToolResult } from './types';

/** Text results stay as they are; anything else is kept as its JSON text. */
export function resultText(result: unknown): string {
  if (typeof result === 'string') return result;
  if (result === undefined) return '';
  return JSON.stringify(result) ?? '';
}

export class ToolResultStore {
  private readonly results = new Map<string, StoredToolResult>();

  constructor(
    private readonly maxResults = 100,
    private readonly maxResultLength = 5_000,
  ) {}

  set(
    toolCallId: string,
    toolName: string,
    result: unknown,
    executedBy: ActionSource,
    success = true,
    error?: string,
    duration = 0,
  ): StoredToolResult {
    const record: StoredToolResult = {
      toolCallId,
      toolName,
      result: truncateContent(resultText(result), this.maxResultLength),
      success,
      duration,
      timestamp: Date.now(),
      executedBy,
    };
    if (error !== undefined) record.error = error;
    this.results.set(toolCallId, record);
    while (this.results.size > this.maxResults) {
      const oldest = this.results.keys().next().value as string;
      this.results.delete(oldest);
    }
    return record;
  }

  get(toolCallId: string): StoredToolResult | undefined {
    return this.results.get(toolCallId);
  }

  getAll(): StoredToolResult[] {
    return Array.from(this.results.values());
  }

  getStats(): { count: number } {
    return { count: this.results.size };
  }
}
