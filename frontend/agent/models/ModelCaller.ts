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

/** Characters of one answer (its text, reasoning and tool-call arguments together) a stream may send:
 *  far beyond any model's longest answer, and short of what would fill the page's memory. */
export const MAX_ANSWER_CHARS = 1_000_000;
export const ANSWER_TOO_LONG_ERROR = `Model answer exceeded ${MAX_ANSWER_CHARS} characters`;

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

/** Length of the arguments text a tool-call piece adds. */
function argumentChars(part: unknown): number {
  const args = (part as ToolCallPart | null)?.function?.arguments;
  return typeof args === 'string' ? args.length : 0;
}

/** Accumulates one answer from its data payloads. */
class AnswerAccumulator {
  content = '';
  reasoning = '';
  /** Set when the stream reported a failure instead of a chunk; reading ends there. */
  failure: string | null = null;
  /** Set once the answer is longer than MAX_ANSWER_CHARS; reading ends there too. */
  tooLong = false;
  private chars = 0;
  private readonly calls = new Map<number, ToolCall>();

  constructor(
    private readonly onContent?: (text: string) => void,
    private readonly onReasoning?: (text: string) => void,
  ) {}

  handle(payloads: string[]): void {
    for (const payload of payloads) {
      if (this.failure !== null || this.tooLong) return;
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
    const text = typeof delta.content === 'string' ? delta.content : '';
    const thought = typeof delta.reasoning_content === 'string' ? delta.reasoning_content : '';
    const calls: unknown[] = Array.isArray(delta.tool_calls) ? delta.tool_calls : [];
    this.chars += text.length + thought.length + calls.reduce<number>((n, part) => n + argumentChars(part), 0);
    if (this.chars > MAX_ANSWER_CHARS) {
      this.tooLong = true;
      return;
    }
    if (text) {
      this.content += text;
      this.onContent?.(this.content);
    }
    if (thought) {
      this.reasoning += thought;
      this.onReasoning?.(this.reasoning);
    }
    for (const part of calls) this.mergeToolCall(part as ToolCallPart | null);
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
  const ended = () => {
    if (answer.tooLong) return new Error(ANSWER_TOO_LONG_ERROR);
    return answer.failure !== null ? failed() : undefined;
  };
  const pause = createYielder();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    let error: Error | undefined;
    let overflow: boolean;
    try {
      take(decoder.decode(value, { stream: true }));
      overflow = answer.tooLong;
      error = ended();
    } catch (err) {
      overflow = true;
      error = err as Error;
    }
    // What goes past a limit is not passed on: one read may hold all the rest of a fast stream.
    if (!overflow) sink?.(value);
    if (error) {
      reader.cancel().catch(() => undefined);
      throw error;
    }
    const wait = pause();
    if (wait) await wait;
  }
  take(decoder.decode());
  answer.handle(splitter.flush());
  const error = ended();
  if (error) throw error;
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
