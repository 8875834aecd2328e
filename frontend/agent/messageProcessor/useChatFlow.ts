// The two steps of a send that add messages: the user's and the reply placeholder.
import { useCallback } from 'react';
import { StreamingStore } from '../streaming/streamingStore';
import { generateId } from '../../data/utils/ids';
import { sendInput } from './useChatSend';
import type { CreateAIMessageArgs, FlowMessage, SendInputArgs, SendInputResult } from './types';

export function addUserMessage(args: SendInputArgs): Promise<SendInputResult> {
  return sendInput(args);
}

export async function createAIMessage(args: CreateAIMessageArgs): Promise<string> {
  const { conversationId, modelId, addMessage } = args;
  const id = generateId('msg');
  StreamingStore.startStream(id, modelId ?? '');
  const now = new Date().toISOString();
  const placeholder: FlowMessage = {
    id,
    role: 'assistant',
    content: '',
    reasoningContent: '',
    createdAt: now,
    updatedAt: now,
    status: 'sent',
    isTemp: false,
    modelId: modelId ?? undefined,
    _isStreaming: true,
  };
  await addMessage(conversationId, placeholder);
  return id;
}

export function useChatFlow() {
  const add = useCallback((args: SendInputArgs) => addUserMessage(args), []);
  const create = useCallback((args: CreateAIMessageArgs) => createAIMessage(args), []);
  return { addUserMessage: add, createAIMessage: create };
}
