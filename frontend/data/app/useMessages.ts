// The chat store's loaded messages, busy flag and message actions for views.
import { useChatStore } from '../chat/chatStore';
import type { Message } from '../chat/types';

const NO_MESSAGES: Message[] = [];

export function useMessages() {
  const messagesByConversation = useChatStore((s) => s.messagesByConversation);
  const loading = useChatStore((s) => s.loading);
  const error = useChatStore((s) => s.error);
  const currentMessages = useChatStore((s) =>
    s.activeConversationId ? (s.messagesByConversation[s.activeConversationId] ?? NO_MESSAGES) : NO_MESSAGES,
  );
  const addMessage = useChatStore((s) => s.addMessage);
  const replaceMessage = useChatStore((s) => s.replaceMessage);
  const clearMessages = useChatStore((s) => s.clearMessages);
  const loadMessages = useChatStore((s) => s.loadMessages);
  const updateMessageStatus = useChatStore((s) => s.updateMessageStatus);
  const getMessages = useChatStore((s) => s.getMessages);
  return {
    messagesByConversation,
    loading,
    error,
    currentMessages,
    addMessage,
    replaceMessage,
    clearMessages,
    loadMessages,
    updateMessageStatus,
    getMessages,
  };
}
