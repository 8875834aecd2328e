// Runs the root's start-up sequence (its steps are the root's list) and follows its active conversation.
import { useCallback } from 'react';
import type { AppInitializer } from './AppInitializer';

export interface AppInitializationInput {
  loadConversations: () => Promise<void>;
  refreshModels: () => Promise<void>;
  loadMessages: (conversationId: string) => Promise<void>;
  activeConversationId: string | null;
}

export function useAppInitialization(
  { loadConversations, refreshModels, loadMessages, activeConversationId }: AppInitializationInput,
  initializer: AppInitializer,
) {
  const initializeApp = useCallback(async () => {
    await initializer.initializeApp();
    void loadConversations();
    void refreshModels();
  }, [initializer, loadConversations, refreshModels]);

  const handleConversationChange = useCallback(
    () => initializer.handleConversationChange(activeConversationId, loadMessages),
    [initializer, activeConversationId, loadMessages],
  );

  return { initializeApp, handleConversationChange };
}
