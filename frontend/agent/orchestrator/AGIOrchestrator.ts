// Runs one request against the main model: rounds of model call and tool calls, streamed out.
import { createLogger } from '../../data/logging/logger';
import { modelOrchestration } from '../../data/models/ModelOrchestration';
import type { ModelRecord } from '../../data/models/types';
import { collaborationFileName, messageRepository } from '../../data/chat/MessageRepository';
import { storageProvider } from '../../data/storage/HostStorageProvider';
import { useAGIStore } from '../collaboration/AGIStore';
import { AGIMemory } from '../memory/AGIMemory';
import type { ActionSource } from '../memory/types';
import { ModelCaller } from '../models/ModelCaller';
import type { ChatCompletionMessage } from '../models/types';
import { buildCeoSystemPrompt, formatPromptDate } from '../prompts/promptTemplates';
import { SubModelExecutor } from '../subModel/SubModelExecutor';
import { AGIToolsPlugin, type SubModelListEntry, type SubModelOutcome } from '../tools/AGIToolsPlugin';
import { errorMessage } from '../tools/BaseToolPlugin';
import { createRunPlugins, loadEnabledSkills } from '../tools/runPlugins';
import { ensureToolCallIds, wireToolCall } from '../tools/toolCallIds';
import { ToolPlatform } from '../tools/ToolPlatform';
import type { ToolCall } from '../tools/types';
import { ROUND_START_LINE } from './roundText';

const logger = createLogger('AGIOrchestrator');

export const MAX_MAIN_ROUNDS = 50;
export const PROMPT_CACHE_TTL = 60_000;
/** How many call_model executions may be open inside each other (main → sub → sub). */
export const MAX_SUBMODEL_NESTING = 2;

export interface AGIOrchestratorConfig {
  mainModel: ModelRecord;
  sessionId?: string;
  messageId: string;
  userMessageId?: string;
  businessDependencies?: unknown;
}

export interface HistoryMessage {
  role: string;
  content: string;
}

const encoder = new TextEncoder();
const LF = 0x0a;

/** The run's output stream; writes after the reader has gone away are dropped. */
class RunOutput {
  readonly stream: ReadableStream<Uint8Array>;
  private controller!: ReadableStreamDefaultController<Uint8Array>;
  private open = true;
  private lastByte = LF;

  constructor() {
    this.stream = new ReadableStream<Uint8Array>({
      start: (c) => {
        this.controller = c;
      },
      cancel: () => {
        this.open = false;
      },
    });
  }

  write(chunk: Uint8Array): void {
    if (chunk.length === 0) return;
    this.lastByte = chunk[chunk.length - 1];
    if (!this.open) return;
    try {
      this.controller.enqueue(chunk);
    } catch {
      this.open = false;
    }
  }

  writeText(text: string): void {
    this.write(encoder.encode(text));
  }

  /** An answer that ended mid-line must not run into the next one. */
  endLine(): void {
    if (this.lastByte !== LF) this.writeText('\n');
  }

  close(): void {
    if (!this.open) return;
    this.open = false;
    try {
      this.controller.close();
    } catch {
      // already closed by the reader
    }
  }
}

export class AGIOrchestrator {
  private static promptCache: { prompt: string; timestamp: number; key: string } | null = null;

  readonly memory: AGIMemory;
  readonly mainModelSource: ActionSource;
  readonly toolPlatform = new ToolPlatform();
  private readonly agiTools = new AGIToolsPlugin();
  private userInput = '';
  private collaborationIndex?: number;
  private signal?: AbortSignal;
  private subModelDepth = 0;

  private constructor(private readonly config: AGIOrchestratorConfig) {
    this.memory = new AGIMemory({ sessionId: config.sessionId || `session_${Date.now()}` });
    this.mainModelSource = {
      modelId: config.mainModel.id,
      modelName: config.mainModel.name,
      type: 'main',
      callDepth: 0,
    };
  }

  static async create(config: AGIOrchestratorConfig): Promise<AGIOrchestrator> {
    const orchestrator = new AGIOrchestrator(config);
    await orchestrator.initializeToolsV2();
    return orchestrator;
  }

  /** Forgets the shared system prompt (tests). */
  static clearPromptCache(): void {
    AGIOrchestrator.promptCache = null;
  }

  private async initializeToolsV2(): Promise<void> {
    this.agiTools.setSubModelExecutor((modelId, task, context, executionId) => this.handleCallModel(modelId, task, context, executionId));
    this.agiTools.setModelListProvider(() => this.getAvailableModels());
    this.toolPlatform.registerPlugin(this.agiTools);
    for (const plugin of createRunPlugins()) this.toolPlatform.registerPlugin(plugin);
    const business = this.toolPlatform.plugins.get('business-tools') as { setDependencies?: (deps: unknown) => void } | undefined;
    if (this.config.businessDependencies && business?.setDependencies) {
      business.setDependencies(this.config.businessDependencies);
    }
    await this.toolPlatform.initialize();
  }

  async getAvailableModels(): Promise<SubModelListEntry[]> {
    try {
      const models = await modelOrchestration.getAllModels();
      return models
        .filter((m) => m.id !== this.config.mainModel.id)
        .map((m) => ({ id: m.id, name: m.name, description: `Model ID: ${m.id}, Provider: ${m.provider}` }));
    } catch (error) {
      logger.error('[AGIOrchestrator] Failed to get available models:', error);
      return [];
    }
  }

  async buildMainModelSystemPrompt(): Promise<string> {
    const dateText = formatPromptDate();
    const key = `${this.config.mainModel.id}_${dateText}`;
    const cached = AGIOrchestrator.promptCache;
    if (cached && cached.key === key && Date.now() - cached.timestamp < PROMPT_CACHE_TTL) return cached.prompt;
    const [tools, models, skills] = await Promise.all([this.toolPlatform.getAllTools(), this.getAvailableModels(), loadEnabledSkills()]);
    const prompt = buildCeoSystemPrompt(
      models,
      tools.map((t) => ({ name: t.function.name, description: t.function.description })),
      dateText,
      skills,
    );
    AGIOrchestrator.promptCache = { prompt, timestamp: Date.now(), key };
    return prompt;
  }

  syncMemoryToStore(): void {
    useAGIStore.getState().syncFromGrids(this.config.messageId, this.memory.getAllGridActions());
  }

  async handleCallModel(modelId: string, task: string, context: string | undefined, executionId: string): Promise<SubModelOutcome> {
    const grid = this.memory.createSubGrid(executionId, modelId, modelId, task);
    let outcome: SubModelOutcome;
    if (this.subModelDepth >= MAX_SUBMODEL_NESTING) {
      outcome = { success: false, content: '', error: `call_model nesting limit reached (${MAX_SUBMODEL_NESTING})` };
    } else {
      this.subModelDepth++;
      try {
        const executor = new SubModelExecutor(this.memory, this.mainModelSource, this.toolPlatform, this.config.sessionId, this.signal);
        outcome = await executor.execute({ model_id: modelId, task, context });
      } finally {
        this.subModelDepth--;
      }
    }
    if (outcome.success) {
      grid.complete(outcome.content ?? '');
      this.memory.completeSubModelExecution(executionId, outcome.content ?? '');
    } else {
      const error = outcome.error || 'Unknown error';
      grid.fail(error);
      this.memory.failSubModelExecution(executionId, error);
    }
    this.syncMemoryToStore();
    return { success: outcome.success, content: outcome.content, error: outcome.error };
  }

  runStream(
    text: string,
    historyMessages: HistoryMessage[] = [],
    collaborationIndex?: number,
    signal?: AbortSignal,
  ): ReadableStream<Uint8Array> {
    this.userInput = text;
    this.collaborationIndex = collaborationIndex;
    this.signal = signal;
    useAGIStore.getState().createSession(this.config.messageId, {
      conversationId: this.config.sessionId,
      userInput: text,
    });
    const output = new RunOutput();
    void this.run(output, historyMessages);
    return output.stream;
  }

  private async run(output: RunOutput, history: HistoryMessage[]): Promise<void> {
    const src = this.mainModelSource;
    const memory = this.memory;
    const store = useAGIStore.getState();
    let finalResponse = '';
    try {
      memory.addUserMessage(this.userInput, src);
      memory.recordIntentAnalysis(src, this.userInput, '正在分析用户需求');
      this.syncMemoryToStore();

      const conversation: ChatCompletionMessage[] = [
        { role: 'system', content: await this.buildMainModelSystemPrompt() },
        ...history.map((m) => ({ role: m.role as ChatCompletionMessage['role'], content: m.content })),
        { role: 'user', content: this.userInput },
      ];
      const tools = await this.toolPlatform.getAllTools();

      for (let round = 1; round <= MAX_MAIN_ROUNDS; round++) {
        const thinking = memory.recordAction(
          'main_model_thinking',
          src,
          `主模型思考中 (第 ${round} 轮)`,
          undefined,
          undefined,
          { iteration: round },
          'running',
        );
        this.syncMemoryToStore();
        if (round > 1) output.writeText(ROUND_START_LINE);
        const answer = await ModelCaller.callStream(
          { model: this.config.mainModel, messages: conversation, tools, signal: this.signal },
          (chunk) => output.write(chunk),
        );
        output.endLine();
        const calls = ensureToolCallIds(answer.toolCalls);
        const thought = answer.content ? answer.content.slice(0, 200) : calls ? '思考完成，准备调用工具' : '思考完成';
        memory.updateActionStatus(thinking, 'completed', thought);
        memory.addAssistantMessage(answer.content, src, calls);
        const assistant: ChatCompletionMessage = {
          role: 'assistant',
          content: answer.content || '',
          reasoning_content: answer.reasoningContent || '',
        };
        if (calls) assistant.tool_calls = calls.map(wireToolCall);
        conversation.push(assistant);

        if (!calls) {
          finalResponse = answer.content;
          this.syncMemoryToStore();
          break;
        }
        const { decisionId } = memory.recordDecision(src, '正在调用工具', answer.content, `正在调用 ${calls.length} 个工具`, {
          toolCalls: calls.map((c) => c.function.name),
        });
        this.syncMemoryToStore();
        const summaries: string[] = [];
        for (const call of calls) {
          const { summary, message } = await this.executeToolCall(call);
          summaries.push(summary);
          conversation.push(message);
        }
        memory.markDecisionExecuted(decisionId, summaries.join('; '));
        memory.recordAction(
          'process_tool_result',
          src,
          `主模型处理工具结果 (第 ${round} 轮)`,
          `执行了 ${calls.length} 个工具`,
          `处理完成，${calls.length} 个工具执行完毕`,
          { iteration: round, toolCount: calls.length },
        );
        this.syncMemoryToStore();
      }

      output.writeText('data: [DONE]\n\n');
      output.close();
      this.syncMemoryToStore();
      store.completeSession(this.config.messageId);
    } catch (error) {
      const message = error instanceof Error ? error.message : 'Unknown error';
      logger.error('[AGIOrchestrator] Processing failed:', error);
      memory.recordError(src, message, error instanceof Error ? error.stack : undefined);
      this.syncMemoryToStore();
      output.endLine();
      output.writeText(`data: ${JSON.stringify({ error: message })}\n\n`);
      output.close();
      store.failSession(this.config.messageId, message);
    }
    await this.saveRecord(finalResponse);
  }

  private async executeToolCall(call: ToolCall): Promise<{ summary: string; message: ChatCompletionMessage }> {
    const src = this.mainModelSource;
    const name = call.function.name;
    const actionId = this.memory.recordAction(
      'call_tool',
      src,
      `正在调用工具: ${name}`,
      call.function.arguments,
      `工具调用已发起，ID: ${call.id}`,
      { toolCallId: call.id },
      'running',
    );
    this.syncMemoryToStore();
    let outcome: unknown;
    let summary: string;
    try {
      const started = Date.now();
      const result = await this.toolPlatform.executeTool(call, {
        userId: 'current-user',
        conversationId: this.config.sessionId,
        messageId: this.config.messageId,
        requestId: call.id,
      });
      const duration = Date.now() - started;
      outcome = result.success ? result.result : { success: false, error: result.error };
      this.memory.addToolResult(call.id, name, outcome, src, result.success, result.error, duration);
      // A tool that reported failure shows as failed, not as a success.
      this.memory.updateActionStatus(actionId, result.success ? 'completed' : 'failed', jsonText(outcome).slice(0, 500));
      summary = result.success ? `${name}: success` : `${name}: failed - ${result.error ?? 'Unknown error'}`;
    } catch (error) {
      const message = errorMessage(error);
      outcome = { success: false, error: message };
      this.memory.addToolResult(call.id, name, outcome, src, false, message);
      this.memory.updateActionStatus(actionId, 'failed', message);
      summary = `${name}: failed - ${message}`;
    }
    this.syncMemoryToStore();
    return { summary, message: { role: 'tool', tool_call_id: call.id, content: jsonText(outcome) } };
  }

  private async saveRecord(finalResponse: string): Promise<void> {
    const conversationId = this.config.sessionId;
    if (!conversationId) return;
    let claimed: number | undefined;
    try {
      let index = this.collaborationIndex;
      // A numbered record of another reply (a fired mission's took the first free number) is never replaced.
      if (index !== undefined && (await heldByAnother(conversationId, index, this.config.messageId))) index = undefined;
      if (index === undefined) index = claimed = await claimFreeIndex(conversationId);
      const record = this.memory.exportToJSON(this.config.userMessageId ?? '', this.config.messageId, this.userInput, finalResponse);
      await messageRepository.saveCollaboration(conversationId, index, record);
    } catch (error) {
      logger.warn('[AGIOrchestrator] Failed to save collaboration record:', error);
    } finally {
      if (claimed !== undefined) releaseIndex(conversationId, claimed);
    }
  }
}

/** Numbers taken by runs whose record is not written yet, per conversation. */
const claimedIndexes = new Map<string, Set<number>>();

// Runs without an index (fired missions) take the first free number, so they never replace
// an earlier record of the conversation; a number is held until its record is written, so
// two such runs finishing together do not pick the same one.
function releaseIndex(conversationId: string, index: number): void {
  const claimed = claimedIndexes.get(conversationId);
  claimed?.delete(index);
  if (claimed?.size === 0) claimedIndexes.delete(conversationId);
}

async function heldByAnother(conversationId: string, index: number, messageId: string): Promise<boolean> {
  if (claimedIndexes.get(conversationId)?.has(index)) return true;
  const dir = await messageRepository.buildConversationDir(conversationId);
  const text = await storageProvider.loadRaw(`${dir}/${collaborationFileName(index)}`);
  if (text === null) return false;
  try {
    return (JSON.parse(text) as { aiMessageId?: unknown }).aiMessageId !== messageId;
  } catch {
    return false; // a damaged record is replaced as before
  }
}

async function claimFreeIndex(conversationId: string): Promise<number> {
  let claimed = claimedIndexes.get(conversationId);
  if (!claimed) claimedIndexes.set(conversationId, (claimed = new Set()));
  const dir = await messageRepository.buildConversationDir(conversationId);
  for (let index = 0; ; index++) {
    if (claimed.has(index)) continue;
    if ((await storageProvider.loadRaw(`${dir}/${collaborationFileName(index)}`)) !== null) continue;
    // Another run may have taken it while the file was looked up.
    if (claimed.has(index)) continue;
    claimed.add(index);
    return index;
  }
}

function jsonText(value: unknown): string {
  return JSON.stringify(value) ?? 'null';
}
