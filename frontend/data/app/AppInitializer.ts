// Runs the page's one-time start-up steps and follows the active conversation.
import { errorHandlers } from '../errors/errorHandlers';

export type StartupStep = () => void | Promise<void>;

export class AppInitializer {
  isInitialized = false;

  constructor(private readonly steps: readonly StartupStep[]) {}

  async initializeApp(): Promise<void> {
    if (this.isInitialized) return;
    try {
      for (const step of this.steps) await step();
      this.isInitialized = true;
    } catch (err) {
      console.error('Initialization failed:', err);
      throw err;
    }
  }

  async handleConversationChange(
    conversationId: string | null | undefined,
    loader: (conversationId: string) => Promise<void>,
  ): Promise<void> {
    if (!conversationId) return;
    try {
      await loader(conversationId);
    } catch (err) {
      errorHandlers.application.initializationFailed(err, 'handleConversationChange');
    }
  }
}
