// Runs one request through an agent orchestrator and turns its output into the live and stored reply.
import { createLogger } from '../../data/logging/logger';
import { StreamingStore } from '../streaming/streamingStore';
import { SSELineSplitter, parsePayload } from '../models/sseLines';
import type { AgentRunRequest, AgentRunResult } from '../messageProcessor/types';
import { modelOrchestration } from '../../data/models/ModelOrchestration';
import { AGIOrchestrator } from './AGIOrchestrator';
import { runBusinessDependencies, runPluginsLoaded } from '../tools/runPlugins';
import { isRoundStart, roundSeparator } from './roundText';

export const NO_MODEL_ERROR = '请先添加模型。点击侧边栏的模型图标添加您的 AI 模型。';

/** What one run needs of the main loop. */
export interface RunnableOrchestrator {
  runStream(
    text: string,
    historyMessages?: { role: string; content: string }[],
    collaborationIndex?: number,
    signal?: AbortSignal,
  ): ReadableStream<Uint8Array>;
}

export interface OrchestratorFactory {
  (config: { conversationId: string; messageId: string; userMessageId: string }): Promise<RunnableOrchestrator>;
}

const logger = createLogger('UnifiedAgentOrchestrator');

/** A failed run's output ends with this line's object instead of [DONE]. */
class RunFailedError extends Error {}

export class UnifiedAgentOrchestrator {
  constructor(private readonly createOrchestrator: OrchestratorFactory = createAgentOrchestrator) {}

  async process(run: AgentRunRequest): Promise<AgentRunResult> {
    let replaced = false;
    const request: AgentRunRequest = {
      ...run,
      replaceMessage: (conversationId, messageId, message) => {
        replaced = true;
        return run.replaceMessage(conversationId, messageId, message);
      },
    };
    try {
      const orchestrator = await this.createOrchestrator({
        conversationId: request.conversationId,
        messageId: request.aiMessageId,
        userMessageId: request.userMessageId,
      });
      const stream = orchestrator.runStream(request.messageContent, request.historyMessages, request.collaborationIndex, request.signal);
      await this.consumeStream(stream, request);
      return { success: true, content: '' };
    } catch (error) {
      logger.error('[UnifiedAgentOrchestrator] Processing failed:', error);
      StreamingStore.errorStream(request.aiMessageId, error instanceof Error ? error.message : 'Unknown error');
      // A run that ended before its reply was stored leaves no empty placeholder behind: the failure
      // is told by the error reply instead.
      if (!replaced) {
        try {
          await run.replaceMessage(request.conversationId, request.aiMessageId, null);
        } catch (removeError) {
          logger.error('[UnifiedAgentOrchestrator] Removing the placeholder failed:', removeError);
        }
      }
      throw error;
    }
  }

  async consumeStream(stream: ReadableStream<Uint8Array>, request: AgentRunRequest): Promise<void> {
    const { aiMessageId, conversationId, signal } = request;
    const modelId = request.modelId ?? '';
    const decoder = new TextDecoder('utf-8');
    const splitter = new SSELineSplitter(true);
    const reader = stream.getReader();
    let content = '';
    let reasoning = '';
    let runError: string | null = null;
    // A new round began after text: its first text is kept apart from what came before.
    let roundPending = false;

    const handle = (payloads: string[]) => {
      let changed = false;
      for (const payload of payloads) {
        // Only the run's last line tells how it ended.
        if (payload === '[DONE]') {
          runError = null;
          continue;
        }
        const data = parsePayload(payload) as Record<string, unknown> | undefined;
        if (data === undefined || data === null || typeof data !== 'object') continue;
        if (isRoundStart(data)) {
          if (content) roundPending = true;
          continue;
        }
        if (data.type === 'orchestrator') continue;
        if (!('choices' in data) && typeof data.error === 'string') {
          runError = data.error;
          continue;
        }
        const delta = Array.isArray(data.choices) ? data.choices[0]?.delta : undefined;
        if (delta && typeof delta.content === 'string' && delta.content) {
          if (roundPending) {
            content += roundSeparator(content, delta.content);
            roundPending = false;
          }
          content += delta.content;
        }
        if (delta && typeof delta.reasoning_content === 'string' && delta.reasoning_content) {
          reasoning += delta.reasoning_content;
        }
        changed = true;
      }
      // One update per read: a read often holds many events.
      if (changed) StreamingStore.updateContent(aiMessageId, { content, reasoning, modelId, status: 'streaming' });
    };

    let stopped = false;
    // No pause of its own between reads: what this stream carries is written from the model's stream
    // reads, which pause for the page; a second pause here only left the reply behind its stream.
    for (;;) {
      if (signal?.aborted) {
        stopped = true;
        break;
      }
      const { done, value } = await reader.read();
      if (done) {
        handle(splitter.push(decoder.decode()));
        handle(splitter.flush());
        break;
      }
      handle(splitter.push(decoder.decode(value, { stream: true })));
    }
    if (stopped) {
      reader.cancel().catch(() => undefined);
    }

    // The run's own failure line: a stop that raced the read is still a stop; anything
    // else is a failure, never an empty success.
    if (runError !== null && !signal?.aborted) {
      if (content || reasoning) await this.finish(request, conversationId, content, reasoning, modelId);
      throw new RunFailedError(runError);
    }
    await this.finish(request, conversationId, content, reasoning, modelId);
  }

  private async finish(
    request: AgentRunRequest,
    conversationId: string,
    content: string,
    reasoning: string,
    modelId: string,
  ): Promise<void> {
    const { aiMessageId } = request;
    StreamingStore.updateContent(aiMessageId, { content, reasoning, modelId, status: 'completed' });
    StreamingStore.completeStream(aiMessageId);
    const now = new Date().toISOString();
    await request.replaceMessage(conversationId, aiMessageId, {
      id: aiMessageId,
      role: 'assistant',
      content,
      reasoningContent: reasoning,
      modelId: request.modelId ?? undefined,
      createdAt: now,
      updatedAt: now,
      // The stored placeholder's flag would survive the merge otherwise; undefined is not written.
      _isStreaming: undefined,
    });
  }
}

/** The main model is whatever is selected when the run starts; the request's model id only labels the reply. */
export const createAgentOrchestrator: OrchestratorFactory = async ({ conversationId, messageId, userMessageId }) => {
  await runPluginsLoaded();
  const mainModel = await modelOrchestration.getSelectedModel();
  if (!mainModel) throw new Error(NO_MODEL_ERROR);
  return AGIOrchestrator.create({
    mainModel,
    sessionId: conversationId,
    messageId,
    userMessageId,
    businessDependencies: runBusinessDependencies(),
  });
};

export const unifiedAgentOrchestrator = new UnifiedAgentOrchestrator();
