// Checks the input, makes sure a conversation is active and adds the user message.
import { useCallback } from 'react';
import { useChatStore } from '../../data/chat/chatStore';
import { handleError } from '../../data/errors/ErrorHandlingService';
import { generateId } from '../../data/utils/ids';
import type { FlowMessage, SendInputArgs, SendInputResult } from './types';

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export async function sendInput(args: SendInputArgs): Promise<SendInputResult> {
  const { inputValue, setLoading, createConversation, activeConversationId, addMessage } = args;
  try {
    setLoading(true);
    const messageContent = (inputValue ?? '').trim();
    if (!messageContent) throw new Error('Input content cannot be empty');

    let conversationId = activeConversationId ?? null;
    if (!conversationId) {
      await createConversation();
      conversationId = useChatStore.getState().activeConversationId;
    }
    if (!conversationId) throw new Error('Failed to get or create conversation');

    const now = new Date().toISOString();
    const userMessage: FlowMessage = {
      id: generateId('msg'),
      role: 'user',
      content: messageContent,
      createdAt: now,
      updatedAt: now,
      status: 'sent',
      isTemp: false,
      _shouldScrollOnRender: true,
    };
    await addMessage(conversationId, userMessage);
    await sleep(100);
    return { conversationId, messageContent, userMessageId: userMessage.id as string };
  } catch (error) {
    handleError(error, {
      showToast: false,
      logToConsole: true,
      context: { source: 'useChatSend', action: 'sendInput' },
    });
    throw error;
  }
}

export function useChatSend() {
  const send = useCallback((args: SendInputArgs) => sendInput(args), []);
  return { sendInput: send };
}
