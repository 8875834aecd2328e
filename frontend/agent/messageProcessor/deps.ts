// What the send flow needs of the data layer, in one place.
// TEMPORARY until frontend/data lands: these are swapped for the data layer's own exports.
import type { FlowMessage } from './types';

export interface SelectedModel {
  id: string;
  name: string;
  provider?: string;
  modelName?: string;
  apiKey?: string;
  baseUrl?: string;
}

export const sendFlowDeps = {
  generateId(prefix: string): string {
    return `${prefix}_${Date.now()}_${Math.random().toString(36).slice(2, 9).padEnd(7, '0')}`;
  },
  handleError(error: unknown, _options?: Record<string, unknown>): void {
    console.error(error);
  },
  async getSelectedModel(): Promise<SelectedModel | null> {
    return null;
  },
  getMessages(_conversationId: string): FlowMessage[] {
    return [];
  },
  getActiveConversationId(): string | null {
    return null;
  },
};
