// Runs the agent for a sent message: model check, history, placeholder, then the run.
import { useCallback } from 'react';
import { unifiedAgentOrchestrator } from '../orchestrator/UnifiedAgentOrchestrator';
import { sendFlowDeps } from './deps';
import { createAIMessage } from './useChatFlow';
import type { FlowMessage, HistoryMessage, ProcessMessageArgs } from './types';

export const NO_MODEL_ERROR = '请先添加模型。点击侧边栏的模型图标添加您的 AI 模型。';

/** The conversation as the providers get it: no temporary messages, not the just-sent one. */
export function buildHistory(messages: FlowMessage[]): HistoryMessage[] {
  const kept = messages.filter((m) => !m.isTemp);
  if (kept.length > 0 && kept[kept.length - 1].role === 'user') kept.pop();
  return kept.map((m) => ({ role: m.role, content: m.content ?? '' }));
}

export async function processMessage(args: ProcessMessageArgs): Promise<{ success: true }> {
  const { conversationId, messageContent, modelId, userMessageId, addMessage, replaceMessage, signal } = args;
  const model = await sendFlowDeps.getSelectedModel();
  if (!model) throw new Error(NO_MODEL_ERROR);

  const historyMessages = buildHistory(sendFlowDeps.getMessages(conversationId));
  const collaborationIndex = historyMessages.filter((m) => m.role === 'user').length;
  const aiMessageId = await createAIMessage({ conversationId, modelId, addMessage });

  await unifiedAgentOrchestrator.process({
    messageContent,
    aiMessageId,
    userMessageId,
    conversationId,
    historyMessages,
    collaborationIndex,
    signal,
    modelId,
    addMessage,
    replaceMessage,
  });
  return { success: true };
}

export function useMessageProcessor() {
  const process = useCallback((args: ProcessMessageArgs) => processMessage(args), []);
  return { processMessage: process };
}
