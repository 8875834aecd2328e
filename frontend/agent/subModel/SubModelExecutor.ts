// Runs one call_model task on another registered model, with a tool loop of its own.
import { createLogger } from '../../data/logging/logger';
import { modelOrchestration } from '../../data/models/ModelOrchestration';
import type { ModelRecord } from '../../data/models/types';
import { ModelCaller } from '../models/ModelCaller';
import type { ChatCompletionMessage } from '../models/types';
import type { AGIMemory } from '../memory/AGIMemory';
import type { ActionSource } from '../memory/types';
import { buildExecutorSystemPrompt, formatPromptDate } from '../prompts/promptTemplates';
import { loadEnabledSkills } from '../tools/runPlugins';
import { errorMessage } from '../tools/BaseToolPlugin';
import { ensureToolCallIds, wireToolCall } from '../tools/toolCallIds';
import type { ToolPlatform } from '../tools/ToolPlatform';

const logger = createLogger('SubModelExecutor');

export const SUB_MODEL_MAX_ITERATIONS = 15;
const REPEAT_ERROR = 'Tool call failed: Detected repeated calls with identical parameters. Please change parameters or stop calling.';

export interface SubModelTask {
  model_id: string;
  task: string;
  context?: string;
}

export interface SubModelResult {
  success: boolean;
  content: string;
  error?: string;
}

const json = (value: unknown) => JSON.stringify(value) ?? 'null';

export class SubModelExecutor {
  constructor(
    private readonly memory: AGIMemory,
    private readonly parentSource: ActionSource,
    private readonly toolPlatform: ToolPlatform,
    private readonly conversationId: string | undefined,
    /** The run's stop also ends a running sub-model. */
    private readonly signal?: AbortSignal,
  ) {}

  async getSubModel(requestedId: string): Promise<ModelRecord | null> {
    let models: ModelRecord[];
    try {
      models = await modelOrchestration.getAllModels();
    } catch (error) {
      logger.error('[SubModelExecutor] Failed to get model:', error);
      return null;
    }
    const wanted = String(requestedId ?? '');
    const lower = wanted.toLowerCase();
    const found = models.find(
      (m) =>
        m.id === wanted ||
        m.id === `agent-${wanted}` ||
        m.id.replace('agent-', '') === wanted ||
        (m.name ?? '').toLowerCase() === lower ||
        (m.name ?? '').toLowerCase().replace(/\s+/g, '-') === lower,
    );
    if (!found) {
      logger.warn(`[SubModelExecutor] Model not found: ${wanted}, all models: ${JSON.stringify(models.map((m) => m.id))}`);
      return null;
    }
    return { ...found, name: found.name || found.modelName || 'Unknown Model' };
  }

  async execute(task: SubModelTask): Promise<SubModelResult> {
    const model = await this.getSubModel(task.model_id);
    if (!model) return { success: false, content: '', error: `Model ${task.model_id} not found` };
    try {
      if (typeof task.task !== 'string' || !task.task) throw new Error('Missing required parameter: task');
      return await this.run(model, task);
    } catch (error) {
      logger.error('[SubModelExecutor] Execution failed:', error);
      return { success: false, content: '', error: errorMessage(error) };
    }
  }

  private async run(model: ModelRecord, task: SubModelTask): Promise<SubModelResult> {
    const source: ActionSource = {
      modelId: model.id,
      modelName: model.name,
      type: 'sub',
      callDepth: this.parentSource.callDepth + 1,
    };
    this.memory.linkModelToGrid(model.id, task.model_id);
    this.memory.recordAction('submodel_start', source, '子模型开始执行任务', task.task);

    const tools = await this.toolPlatform.getAllTools();
    const skills = await loadEnabledSkills();
    const systemPrompt = buildExecutorSystemPrompt(
      tools.map((t) => ({ name: t.function.name, description: t.function.description })),
      task.context,
      formatPromptDate(),
      skills,
    );
    const conversation: ChatCompletionMessage[] = [
      { role: 'system', content: systemPrompt },
      { role: 'user', content: task.task },
    ];
    const seen = new Set<string>();
    let finalText: string | null = null;

    for (let iteration = 1; finalText === null && iteration <= SUB_MODEL_MAX_ITERATIONS; iteration++) {
      if (this.signal?.aborted) throw this.signal.reason ?? new DOMException('Aborted', 'AbortError');
      const reply = await ModelCaller.call({ model, messages: conversation, tools, signal: this.signal });
      const calls = ensureToolCallIds(reply.toolCalls);
      if (!calls) {
        finalText = reply.content;
        break;
      }
      if (iteration === SUB_MODEL_MAX_ITERATIONS) {
        finalText = reply.content || 'Max tool call iterations reached';
        logger.warn(`[SubModelExecutor] Sub-model reached max iterations ${SUB_MODEL_MAX_ITERATIONS}, forcing end`);
        break;
      }
      const kept = calls.filter((call) => {
        const key = `${call.function.name}:${call.function.arguments.trim()}`;
        if (seen.has(key)) {
          logger.warn(`[SubModelExecutor] Detected duplicate tool call: ${key}, skipping`);
          return false;
        }
        seen.add(key);
        return true;
      });
      if (kept.length === 0) {
        conversation.push({
          role: 'assistant',
          content: reply.content || '',
          reasoning_content: reply.reasoningContent || '',
          tool_calls: calls.map(wireToolCall),
        });
        for (const call of calls) {
          conversation.push({ role: 'tool', tool_call_id: call.id, content: json({ error: REPEAT_ERROR }) });
        }
        continue;
      }
      conversation.push({
        role: 'assistant',
        content: '',
        reasoning_content: reply.reasoningContent || '',
        tool_calls: kept.map(wireToolCall),
      });
      for (const call of kept) {
        const name = call.function.name;
        this.memory.recordAction('tool_call_start', source, `子模型调用工具: ${name}`, call.function.arguments);
        const result = await this.toolPlatform.executeTool(call, {
          userId: 'sub-model',
          conversationId: this.conversationId,
          requestId: `sub_${Date.now()}`,
        });
        this.memory.recordAction('tool_call_result', source, `工具执行完成: ${name}`, undefined, json(result.result));
        conversation.push({
          role: 'tool',
          tool_call_id: call.id,
          content: result.success ? json(result.result) : json({ error: result.error }),
        });
      }
    }

    const content = finalText ?? '';
    this.memory.recordAction('submodel_complete', source, '子模型任务完成', task.task, content);
    return { success: true, content };
  }
}
