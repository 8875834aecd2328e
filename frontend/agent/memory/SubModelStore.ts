// The sub-model calls of a run and their call depths, newest 50 kept.
import { createLogger } from '../../data/logging/logger';
import { truncateContent } from './truncate';
import type { ActionSource, SubModelExecution } from './types';

const logger = createLogger('SubModelStore');

export class SubModelStore {
  private executions: SubModelExecution[] = [];
  private callChain: number[] = [];

  constructor(
    private readonly maxExecutions = 50,
    private readonly maxContentLength = 10_000,
  ) {}

  startExecution(id: string, modelId: string, modelName: string, task: string, caller: ActionSource): SubModelExecution {
    const execution: SubModelExecution = {
      id,
      modelId,
      modelName,
      task: truncateContent(task, this.maxContentLength),
      status: 'running',
      startTime: Date.now(),
    };
    this.executions.push(execution);
    this.callChain.push(caller.callDepth + 1);
    this.executions = this.executions.slice(-this.maxExecutions);
    this.callChain = this.callChain.slice(-this.maxExecutions);
    return execution;
  }

  completeExecution(id: string, result: string): void {
    const execution = this.executions.find((e) => e.id === id);
    if (!execution) return;
    execution.status = 'completed';
    execution.result = truncateContent(result ?? '', this.maxContentLength);
    execution.endTime = Date.now();
  }

  failExecution(id: string, error: string): void {
    const execution = this.executions.find((e) => e.id === id);
    if (!execution) return;
    execution.status = 'failed';
    execution.result = truncateContent(error ?? '', this.maxContentLength);
    execution.endTime = Date.now();
    logger.warn(`[SubModelStore] Failed execution: ${execution.modelName}, error: ${error}`);
  }

  getAllExecutions(): SubModelExecution[] {
    return [...this.executions];
  }

  getStats(): { count: number; maxDepth: number } {
    return { count: this.executions.length, maxDepth: this.callChain.length ? Math.max(...this.callChain) : 0 };
  }
}
