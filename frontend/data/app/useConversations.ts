// The chat store's conversation list and selection for views.
import { useChatStore } from '../chat/chatStore';

export function useConversations() {
  const conversations = useChatStore((s) => s.conversations);
  const activeConversationId = useChatStore((s) => s.activeConversationId);
  const loadConversations = useChatStore((s) => s.loadConversations);
  const createConversation = useChatStore((s) => s.createConversation);
  const renameConversation = useChatStore((s) => s.renameConversation);
  const deleteConversation = useChatStore((s) => s.deleteConversation);
  const selectConversation = useChatStore((s) => s.selectConversation);
  return {
    conversations,
    activeConversationId,
    loadConversations,
    createConversation,
    renameConversation,
    deleteConversation,
    selectConversation,
  };
}
