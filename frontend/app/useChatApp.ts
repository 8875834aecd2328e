// Everything the application root feeds its views, in one record.
import { useUIStore } from '../ui/stores/uiStore';
import { useConversations } from '../data/app/useConversations';
import { useMessages } from '../data/app/useMessages';
import { useModelState } from '../data/app/useModelState';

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
