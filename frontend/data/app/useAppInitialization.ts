// Runs the start-up sequence for the root and follows its active conversation.
import { useCallback } from 'react';
import { appInitializer } from '../../app/startup';
import type { AppInitializer } from './AppInitializer';

export interface AppInitializationInput {
  loadConversations: () => Promise<void>;
  refreshModels: () => Promise<void>;
  loadMessages: (conversationId: string) => Promise<void>;
  activeConversationId: string | null;
}

export function useAppInitialization(
  { loadConversations, refreshModels, loadMessages, activeConversationId }: AppInitializationInput,
  initializer: AppInitializer = appInitializer,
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
