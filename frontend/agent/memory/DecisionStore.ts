// The main model's decisions to call tools, newest 100 kept.
import { truncateContent } from './truncate';
import type { DecisionRecord } from './types';

export class DecisionStore {
  private decisions: DecisionRecord[] = [];

  constructor(
    private readonly maxDecisions = 100,
    private readonly maxContentLength = 10_000,
  ) {}

  record(description: string, reasoning: string, output: string, type = 'task_routing'): DecisionRecord {
    const cutReasoning = truncateContent(reasoning ?? '', this.maxContentLength);
    const decision: DecisionRecord = {
      id: `decision_${Date.now()}`,
      type,
      description,
      reasoning: cutReasoning,
      input: cutReasoning,
      output: truncateContent(output ?? '', this.maxContentLength),
      executed: false,
      timestamp: Date.now(),
    };
    this.decisions.push(decision);
    if (this.decisions.length > this.maxDecisions) this.decisions = this.decisions.slice(-this.maxDecisions);
    return decision;
  }

  markExecuted(decisionId: string, _result: string): void {
    const decision = this.decisions.find((d) => d.id === decisionId);
    if (decision) decision.executed = true;
  }

  getDecisions(): DecisionRecord[] {
    return [...this.decisions];
  }

  getStats(): { count: number } {
    return { count: this.decisions.length };
  }
}
