// Gives every tool call an id: some providers stream calls without one, and the assistant
// message and its tool messages must name the same call.
import type { ToolCall } from './types';

export function ensureToolCallIds(calls: ToolCall[] | undefined): ToolCall[] | undefined {
  if (!calls) return calls;
  for (const call of calls) {
    if (!call.id) call.id = `call_${Date.now()}_${Math.random().toString(36).slice(2, 10)}`;
  }
  return calls;
}

/** The call as it goes back to the provider: id, type and function only. */
export function wireToolCall(call: ToolCall): ToolCall {
  return { id: call.id, type: call.type, function: { name: call.function.name, arguments: call.function.arguments } };
}
