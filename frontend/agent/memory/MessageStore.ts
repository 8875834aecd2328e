// The run's messages, newest 100 kept, texts cut at the limit.
import { truncateContent } from './truncate';
import type { ActionSource, MemoryMessage } from './types';
import type { ToolCall } from '../tools/types';

export class MessageStore {
  private messages: MemoryMessage[] = [];

  constructor(
    private readonly maxMessages = 100,
    private readonly maxContentLength = 10_000,
  ) {}

  addUserMessage(content: string, source: ActionSource): void {
    this.push({ role: 'user', content: this.cut(content), source, timestamp: Date.now() });
  }

  addAssistantMessage(content: string, source: ActionSource, toolCalls?: ToolCall[]): void {
    const message: MemoryMessage = { role: 'assistant', content: this.cut(content), source, timestamp: Date.now() };
    if (toolCalls) message.toolCalls = toolCalls;
    this.push(message);
  }

  addToolResult(toolCallId: string, content: string, source: ActionSource): void {
    this.push({ role: 'tool', content: this.cut(content), source, toolCallId, timestamp: Date.now() });
  }

  getMessages(): MemoryMessage[] {
    return [...this.messages];
  }

  getStats(): { count: number; totalLength: number } {
    let totalLength = 0;
    for (const m of this.messages) {
      totalLength += m.content.length;
      for (const call of m.toolCalls ?? []) totalLength += call.function.arguments.length;
    }
    return { count: this.messages.length, totalLength };
  }

  private cut(text: string): string {
    return truncateContent(text ?? '', this.maxContentLength);
  }

  private push(message: MemoryMessage): void {
    this.messages.push(message);
    if (this.messages.length > this.maxMessages) this.messages = this.messages.slice(-this.maxMessages);
  }
}
