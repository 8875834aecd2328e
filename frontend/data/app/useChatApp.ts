// Everything the application root feeds its views, in one record.
import { useUIStore } from '../../ui/stores/uiStore';
import { useConversations } from './useConversations';
import { useMessages } from './useMessages';
import { useModelState } from './useModelState';

export function useChatApp() {
  const conversations = useConversations();
  const messages = useMessages();
  const modelState = useModelState();
  const isAIManagerActive = useUIStore((s) => s.isAIManagerActive);
  const isKnowledgeBaseActive = useUIStore((s) => s.isKnowledgeBaseActive);
  const toggleAIManager = useUIStore((s) => s.toggleAIManager);
  const toggleKnowledgeBase = useUIStore((s) => s.toggleKnowledgeBase);
  return {
    ...conversations,
    ...messages,
    ...modelState,
    isAIManagerActive,
    isKnowledgeBaseActive,
    toggleAIManager,
    toggleKnowledgeBase,
  };
}

export type ChatApp = ReturnType<typeof useChatApp>;
