// Sends messages and tools to a model and reads the streamed answer to its end.
import { AIOrchestrationService } from './AIOrchestrationService';
import { SSELineSplitter, parsePayload } from './sseLines';
import { maskSecret } from './secrets';
import { createYielder } from '../streaming/yieldToPage';
import type { ChatCompletionMessage, ModelCallResult, ModelRecordLike } from './types';
import type { ToolCall, ToolDefinition } from '../tools/types';

export interface ModelCallOptions {
  model: ModelRecordLike;
  messages: ChatCompletionMessage[];
  tools?: ToolDefinition[];
  signal?: AbortSignal;
  onContent?: (text: string) => void;
  onReasoning?: (text: string) => void;
}

export type ChunkSink = (chunk: Uint8Array) => void;

const SNIPPET_LIMIT = 2000;

/** The provider's own words of an `error` member: its message, its text, or the member as JSON. */
function providerErrorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error && typeof error === 'object') {
    const message = (error as { message?: unknown }).message;
    if (typeof message === 'string' && message) return message;
  }
  return JSON.stringify(error) ?? String(error);
}

/** A piece of a streamed tool call as sent: any member may be missing or of another type. */
interface ToolCallPart {
  index?: unknown;
  id?: unknown;
  function?: { name?: unknown; arguments?: unknown } | null;
}

/** Accumulates one answer from its data payloads. */
class AnswerAccumulator {
  content = '';
  reasoning = '';
  /** Set when the stream reported a failure instead of a chunk; reading ends there. */
  failure: string | null = null;
  private readonly calls = new Map<number, ToolCall>();

  constructor(
    private readonly onContent?: (text: string) => void,
    private readonly onReasoning?: (text: string) => void,
  ) {}

  handle(payloads: string[]): void {
    for (const payload of payloads) {
      if (this.failure !== null) return;
      this.handleOne(payload);
    }
  }

  private handleOne(payload: string): void {
    const data = parsePayload(payload) as Record<string, unknown> | undefined;
    if (!data || typeof data !== 'object') return;
    // Some servers answer 200 and put their failure into the stream.
    if (!('choices' in data) && 'error' in data && data.error != null) {
      this.failure = providerErrorText(data.error);
      return;
    }
    if (!Array.isArray(data.choices)) return;
    const delta = data.choices[0]?.delta;
    if (!delta || typeof delta !== 'object') return;
    if (typeof delta.content === 'string' && delta.content) {
      this.content += delta.content;
      this.onContent?.(this.content);
    }
    if (typeof delta.reasoning_content === 'string' && delta.reasoning_content) {
      this.reasoning += delta.reasoning_content;
      this.onReasoning?.(this.reasoning);
    }
    if (Array.isArray(delta.tool_calls)) {
      for (const part of delta.tool_calls) this.mergeToolCall(part);
    }
  }

  private mergeToolCall(part: ToolCallPart | null): void {
    if (!part || typeof part !== 'object') return;
    const index = typeof part.index === 'number' ? part.index : 0;
    let entry = this.calls.get(index);
    if (!entry) {
      entry = { id: '', type: 'function', function: { name: '', arguments: '' } };
      this.calls.set(index, entry);
    }
    if (typeof part.id === 'string' && part.id) entry.id = part.id;
    const fn = part.function;
    if (fn && typeof fn.name === 'string' && fn.name) entry.function.name = fn.name;
    if (fn && typeof fn.arguments === 'string' && fn.arguments) entry.function.arguments += fn.arguments;
  }

  result(): ModelCallResult {
    const result: ModelCallResult = { content: this.content, reasoningContent: this.reasoning };
    if (this.calls.size > 0) result.toolCalls = Array.from(this.calls.values());
    return result;
  }
}

async function readStream(
  body: ReadableStream<Uint8Array> | null,
  sink: ChunkSink | undefined,
  onContent?: (text: string) => void,
  onReasoning?: (text: string) => void,
  secret?: string,
): Promise<ModelCallResult> {
  if (!body) throw new Error('Response body is empty');
  const reader = body.getReader();
  const decoder = new TextDecoder('utf-8');
  const splitter = new SSELineSplitter();
  const answer = new AnswerAccumulator(onContent, onReasoning);
  let snippet = '';
  const take = (text: string) => {
    if (snippet.length < SNIPPET_LIMIT) snippet += text.slice(0, SNIPPET_LIMIT - snippet.length);
    answer.handle(splitter.push(text));
  };
  const failed = () => new Error(`Model stream reported an error: ${maskSecret(answer.failure ?? '', secret)}`);
  const pause = createYielder();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    sink?.(value);
    take(decoder.decode(value, { stream: true }));
    if (answer.failure !== null) {
      reader.cancel().catch(() => undefined);
      throw failed();
    }
    const wait = pause();
    if (wait) await wait;
  }
  take(decoder.decode());
  answer.handle(splitter.flush());
  if (answer.failure !== null) throw failed();
  // A successful status whose body holds no event stream is an error, not an empty reply.
  if (!splitter.sawDataLine) {
    throw new Error(`Model response contained no data: ${maskSecret(snippet.trim(), secret) || '(empty body)'}`);
  }
  return answer.result();
}

export class ModelCaller {
  static toRouteModel(model: ModelRecordLike) {
    return {
      id: model.id,
      baseUrl: model.baseUrl,
      apiKey: model.apiKey,
      modelName: model.modelName || model.name,
      provider: model.provider,
    };
  }

  static async call(options: ModelCallOptions): Promise<ModelCallResult> {
    const response = await AIOrchestrationService.route(options.messages, ModelCaller.toRouteModel(options.model), {
      tools: options.tools,
      signal: options.signal,
    });
    return readStream(response.body, undefined, options.onContent, options.onReasoning, options.model.apiKey);
  }

  static async callStream(options: ModelCallOptions, sink: ChunkSink): Promise<ModelCallResult> {
    const response = await AIOrchestrationService.route(options.messages, ModelCaller.toRouteModel(options.model), {
      tools: options.tools,
      signal: options.signal,
    });
    return readStream(response.body, sink, options.onContent, options.onReasoning, options.model.apiKey);
  }

  static parseStreamResponse(
    body: ReadableStream<Uint8Array> | null,
    onContent?: (text: string) => void,
    onReasoning?: (text: string) => void,
  ): Promise<ModelCallResult> {
    return readStream(body, undefined, onContent, onReasoning);
  }

  static parseAndForwardStream(
    body: ReadableStream<Uint8Array> | null,
    sink: ChunkSink,
    onContent?: (text: string) => void,
    onReasoning?: (text: string) => void,
  ): Promise<ModelCallResult> {
    return readStream(body, sink, onContent, onReasoning);
  }
}
