// The panel's header sentence and counter, worked out from a session.
import type { CollaborationEvent, CollaborationSession } from './AGIStore';

const TEXTS: Record<string, [running: string, completed: string]> = {
  intent_analyzed: ['正在分析意图', '意图分析完成，正在规划...'],
  decision_made: ['正在制定决策', '规划完成，正在执行...'],
  submodel_called: ['正在调用子模型', '任务已分配给子模型，等待结果...'],
  tool_executing: ['正在执行工具', '工具调用成功，正在处理结果...'],
  tool_completed: ['工具执行完成', '工具结果已处理，准备下一步...'],
  submodel_completed: ['子模型执行完成', '子模型执行完成，正在总结...'],
  submodel_failed: ['正在处理子模型失败', '子模型执行失败，正在处理...'],
  result_evaluated: ['正在评估结果', '结果评估完成，正在决策...'],
  fallback_triggered: ['正在执行回退处理', '回退处理已开始...'],
  response_generating: ['正在生成回复', '思考完成，正在输出结果...'],
};
const OTHER: [string, string] = ['处理中', '处理完成，准备下一步...'];

function actorLabel(event: CollaborationEvent): string {
  const base = event.actor?.type === 'main' ? '主模型' : '子模型';
  return event.actor?.modelName ? `${base}(${event.actor.modelName})` : base;
}

export function sessionSummary(session: Pick<CollaborationSession, 'events' | 'status' | 'error'>): string {
  const last = session.events[session.events.length - 1];
  if (!last) return '准备中...';
  const a = actorLabel(last);
  if (session.status === 'completed') return `${a} 输出最终结果，协作完成`;
  if (session.status === 'failed') return `${a} 协作失败：${session.error || '未知错误'}`;
  const [running, completed] = TEXTS[last.type] ?? OTHER;
  if (last.status === 'running') return `${a} ${running}`;
  if (last.status === 'completed') return `${a} ${completed}`;
  if (last.status === 'failed') return `${a} 执行失败，正在处理异常...`;
  return '准备中...';
}

export function sessionCounter(events: CollaborationEvent[]): string {
  if (events.length === 0) return '';
  return `${events.filter((e) => e.status === 'completed').length}/${events.length}`;
}
