// The memory of one agent run: stores, one action log per model, and the collaboration record.
import type { CollaborationRecord as StoredCollaborationRecord } from '../../data/chat/types';
import { createLogger } from '../../data/logging/logger';
import { DecisionStore } from './DecisionStore';
import { MemoryGrid, newActionId } from './MemoryGrid';
import { MessageStore } from './MessageStore';
import { SubModelStore } from './SubModelStore';
import { ToolResultStore } from './ToolResultStore';
import type { ActionSource, ActionStatus, GridActionGroup } from './types';
import type { ToolCall } from '../tools/types';

const logger = createLogger('AGIMemory');

export interface AGIMemoryConfig {
  maxMessages?: number;
  maxContentLength?: number;
  maxToolResultLength?: number;
  sessionId?: string;
}

// The stored record's shape, with the element types this engine fills in.
export interface CollaborationRecord extends StoredCollaborationRecord {
  collaboration: {
    actions: Record<string, unknown>[];
    decisions: Record<string, unknown>[];
    toolResults: Record<string, unknown>[];
    subModelExecutions: Record<string, unknown>[];
  };
  finalResponse: string;
  stats: MemoryStats;
  [field: string]: unknown;
}

export interface MemoryStats {
  messageCount: number;
  actionCount: number;
  decisionCount: number;
  toolCallCount: number;
  subModelCallCount: number;
  reflectionCount: number;
  totalContentLength: number;
  maxCallDepth: number;
}

/** Copies the given keys in order, leaving out the absent ones. */
function pick(source: object, keys: string[]): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const key of keys) {
    const value = (source as Record<string, unknown>)[key];
    if (value !== undefined) out[key] = value;
  }
  return out;
}

export class AGIMemory {
  readonly sessionId?: string;
  readonly messages: MessageStore;
  readonly decisions: DecisionStore;
  readonly toolResults: ToolResultStore;
  readonly subModels: SubModelStore;
  private readonly mainGrid = new MemoryGrid({ id: 'main', modelId: 'main', modelName: 'Main Model', type: 'main', task: '' });
  private readonly subGrids = new Map<string, MemoryGrid>();
  private readonly newestGridOfModel = new Map<string, string>();
  private readonly gridOfAction = new Map<string, MemoryGrid>();

  constructor(config: AGIMemoryConfig = {}) {
    const maxContent = config.maxContentLength ?? 10_000;
    this.sessionId = config.sessionId;
    this.messages = new MessageStore(config.maxMessages ?? 100, maxContent);
    this.decisions = new DecisionStore(100, maxContent);
    this.toolResults = new ToolResultStore(100, config.maxToolResultLength ?? 5_000);
    this.subModels = new SubModelStore(50, maxContent);
  }

  addUserMessage(content: string, source: ActionSource): void {
    this.messages.addUserMessage(content, source);
  }

  addAssistantMessage(content: string, source: ActionSource, toolCalls?: ToolCall[]): void {
    this.messages.addAssistantMessage(content, source, toolCalls);
    for (const call of toolCalls ?? []) {
      if (call.function.name !== 'call_model') continue;
      try {
        const args = JSON.parse(call.function.arguments) as { model_id?: unknown; task?: unknown };
        if (typeof args?.task !== 'string' || !args.task) throw new Error('call_model without task');
        const modelId = String(args.model_id ?? '');
        this.subModels.startExecution(call.id, modelId, modelId, args.task, source);
        this.recordAction('call_submodel', source, `正在调用子模型: ${modelId}`, args.task, `调用已发起，执行 ID: ${call.id}`, {
          targetModelId: modelId,
          targetModelName: modelId,
          executionId: call.id,
        });
      } catch (error) {
        logger.warn('[AGIMemory] Failed to record submodel call from tool:', error);
      }
    }
  }

  recordAction(
    actionType: string,
    source: ActionSource,
    description: string,
    input?: string,
    output?: string,
    metadata?: Record<string, unknown>,
    status: ActionStatus = 'completed',
  ): string {
    const grid = this.gridOfSource(source);
    if (!grid) {
      logger.warn(`[AGIMemory] No grid found for source: ${source.modelId}, action: ${actionType}`);
      return newActionId();
    }
    const id = grid.addAction(actionType, description, input, output, status, metadata, source);
    this.gridOfAction.set(id, grid);
    return id;
  }

  updateActionStatus(actionId: string, status: ActionStatus, output?: string): void {
    this.gridOfAction.get(actionId)?.updateActionStatus(actionId, status, output);
  }

  recordIntentAnalysis(source: ActionSource, input: string, output: string, identifiedIntent?: string): string {
    return this.recordAction('analyze_intent', source, '正在分析用户意图', input, output, { identifiedIntent });
  }

  recordDecision(
    source: ActionSource,
    description: string,
    reasoning: string,
    output: string,
    metadata?: Record<string, unknown>,
  ): { actionId: string; decisionId: string } {
    const type = typeof metadata?.decisionType === 'string' ? metadata.decisionType : 'task_routing';
    const decision = this.decisions.record(description, reasoning, output, type);
    const actionId = this.recordAction('make_decision', source, description, reasoning, output, metadata);
    return { actionId, decisionId: decision.id };
  }

  markDecisionExecuted(decisionId: string, result: string): void {
    this.decisions.markExecuted(decisionId, result);
  }

  addToolResult(
    toolCallId: string,
    toolName: string,
    result: unknown,
    source: ActionSource,
    success = true,
    error?: string,
    duration = 0,
  ): void {
    const stored = this.toolResults.set(toolCallId, toolName, result, source, success, error, duration);
    this.messages.addToolResult(toolCallId, stored.result, source);
  }

  recordError(source: ActionSource, message: string, stack?: string): string {
    return this.recordAction('error', source, '协作过程发生错误', message, stack, { errorType: 'collaboration_error' }, 'failed');
  }

  createSubGrid(executionId: string, modelId: string, modelName: string, task: string): MemoryGrid {
    const grid = new MemoryGrid({ id: executionId, modelId, modelName, type: 'sub', task });
    this.subGrids.set(executionId, grid);
    this.newestGridOfModel.set(modelId, executionId);
    return grid;
  }

  /**
   * A sub-model found by name or prefix records under its record's id; this files those
   * actions into the grid opened under the id the main model asked for.
   */
  linkModelToGrid(recordId: string, requestedId: string): void {
    const gridId = this.newestGridOfModel.get(requestedId);
    if (gridId !== undefined && recordId !== requestedId) this.newestGridOfModel.set(recordId, gridId);
  }

  completeSubModelExecution(executionId: string, result: string): void {
    this.subModels.completeExecution(executionId, result);
  }

  failSubModelExecution(executionId: string, error: string): void {
    this.subModels.failExecution(executionId, error);
  }

  getGrid(gridId: string): MemoryGrid | undefined {
    return gridId === 'main' ? this.mainGrid : this.subGrids.get(gridId);
  }

  getAllGridActions(): GridActionGroup[] {
    return [this.mainGrid, ...this.subGrids.values()].map((grid) => ({
      gridId: grid.getId(),
      gridName: grid.getModelName(),
      gridType: grid.getType(),
      actions: grid.getActions(),
    }));
  }

  getStats(): MemoryStats {
    const groups = this.getAllGridActions();
    return {
      messageCount: this.messages.getStats().count,
      actionCount: groups.reduce((n, g) => n + g.actions.length, 0),
      decisionCount: this.decisions.getStats().count,
      toolCallCount: this.toolResults.getStats().count,
      subModelCallCount: this.subModels.getStats().count,
      reflectionCount: 0,
      totalContentLength: this.messages.getStats().totalLength,
      maxCallDepth: this.subModels.getStats().maxDepth,
    };
  }

  exportToJSON(userMessageId: string, aiMessageId: string, userInput: string, finalResponse: string): CollaborationRecord {
    const actions = this.getAllGridActions().flatMap((group) =>
      group.actions.map((a) => ({
        ...pick({ ...a, type: a.actionType }, ['type', 'description', 'input', 'output', 'status', 'timestamp', 'metadata']),
        gridId: group.gridId,
        gridName: group.gridName,
        gridType: group.gridType,
      })),
    );
    return {
      timestamp: new Date().toISOString(),
      userMessageId,
      aiMessageId,
      userInput,
      collaboration: {
        actions,
        decisions: this.decisions
          .getDecisions()
          .map((d) => pick(d, ['description', 'reasoning', 'input', 'output', 'type', 'executed', 'timestamp'])),
        toolResults: this.toolResults.getAll().map((r) => pick(r, ['toolName', 'success', 'result', 'error', 'duration', 'timestamp'])),
        subModelExecutions: this.subModels
          .getAllExecutions()
          .map((e) => pick(e, ['modelName', 'task', 'status', 'result', 'startTime', 'endTime'])),
      },
      finalResponse,
      stats: this.getStats(),
    };
  }

  private gridOfSource(source: ActionSource): MemoryGrid | undefined {
    if (source.type === 'main') return this.mainGrid;
    const gridId = this.newestGridOfModel.get(source.modelId);
    return gridId === undefined ? undefined : this.subGrids.get(gridId);
  }
}
