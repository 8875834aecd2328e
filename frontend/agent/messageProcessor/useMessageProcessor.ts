// Runs the agent for a sent message: model check, history, placeholder, then the run.
import { useCallback } from 'react';
import { modelOrchestration } from '../../data/models/ModelOrchestration';
import { useChatStore } from '../../data/chat/chatStore';
import { NO_MODEL_ERROR, unifiedAgentOrchestrator } from '../orchestrator/UnifiedAgentOrchestrator';
import { createAIMessage } from './useChatFlow';
import type { HistoryMessage, ProcessMessageArgs } from './types';

export { NO_MODEL_ERROR };

/**
 * The conversation as the providers get it: no temporary messages, not the just-sent one,
 * and no empty assistant turns (placeholders of failed runs), which some providers reject.
 */
export function buildHistory(messages: ReadonlyArray<{ role: string; content?: unknown; isTemp?: boolean }>): HistoryMessage[] {
  const kept = messages.filter((m) => !m.isTemp);
  if (kept.length > 0 && kept[kept.length - 1].role === 'user') kept.pop();
  return kept
    .filter((m) => !(m.role === 'assistant' && !String(m.content ?? '').trim()))
    .map((m) => ({ role: m.role, content: typeof m.content === 'string' ? m.content : '' }));
}

export async function processMessage(args: ProcessMessageArgs): Promise<{ success: true }> {
  const { conversationId, messageContent, modelId, userMessageId, addMessage, replaceMessage, signal } = args;
  const model = await modelOrchestration.getSelectedModel();
  if (!model) throw new Error(NO_MODEL_ERROR);

  const historyMessages = buildHistory(useChatStore.getState().getMessages(conversationId));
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
