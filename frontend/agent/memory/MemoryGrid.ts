// The action log of one model within a run.
import { createLogger } from '../../data/logging/logger';
import type { ActionSource, ActionStatus, MemoryAction } from './types';

const logger = createLogger('MemoryGrid');

export function newActionId(): string {
  return `action_${Date.now()}_${Math.random().toString(36).slice(2, 7).padEnd(5, '0')}`;
}

export interface MemoryGridInit {
  id: string;
  modelId: string;
  modelName: string;
  type: 'main' | 'sub';
  task: string;
}

export class MemoryGrid {
  readonly id: string;
  readonly modelId: string;
  readonly modelName: string;
  readonly type: 'main' | 'sub';
  readonly task: string;
  status: ActionStatus = 'running';
  result = '';
  private readonly actions: MemoryAction[] = [];
  private readonly byId = new Map<string, MemoryAction>();

  constructor(init: MemoryGridInit) {
    this.id = init.id;
    this.modelId = init.modelId;
    this.modelName = init.modelName;
    this.type = init.type;
    this.task = init.task;
  }

  addAction(
    actionType: string,
    description: string,
    input: string | undefined,
    output: string | undefined,
    status: ActionStatus = 'completed',
    metadata: Record<string, unknown> | undefined,
    source: ActionSource,
  ): string {
    const action: MemoryAction = { id: newActionId(), actionType, source, description, status, timestamp: Date.now() };
    if (input !== undefined) action.input = input;
    if (output !== undefined) action.output = output;
    if (metadata !== undefined) action.metadata = metadata;
    this.actions.push(action);
    this.byId.set(action.id, action);
    return action.id;
  }

  hasAction(actionId: string): boolean {
    return this.byId.has(actionId);
  }

  updateActionStatus(actionId: string, status: ActionStatus, output?: string): void {
    const action = this.byId.get(actionId);
    if (!action) return;
    action.status = status;
    if (output !== undefined) action.output = output;
  }

  complete(result: string): void {
    this.status = 'completed';
    this.result = result;
  }

  fail(error: string): void {
    this.status = 'failed';
    this.result = error;
    logger.warn(`[MemoryGrid] Failed: ${this.modelName}, error: ${error}`);
  }

  isCompleted(): boolean {
    return this.status === 'completed';
  }

  getId(): string {
    return this.id;
  }

  getModelName(): string {
    return this.modelName;
  }

  getType(): 'main' | 'sub' {
    return this.type;
  }

  getActions(): MemoryAction[] {
    return [...this.actions];
  }

  getActionCount(): number {
    return this.actions.length;
  }
}
