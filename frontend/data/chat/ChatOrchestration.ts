// Keeps each conversation's counters in step with its message file.
import { handleError } from '../errors/ErrorHandlingService';
import { conversationStorage } from './ConversationStorage';
import { messageStorage } from './MessageStorage';
import type { Message, MessageInput } from './types';

const PREVIEW_LENGTH = 50;

export function previewOf(message: { content?: unknown } | undefined): string | undefined {
  if (!message) return undefined;
  return String(message.content ?? '').slice(0, PREVIEW_LENGTH);
}

function report(err: unknown, action: string): void {
  handleError(err, { showToast: false, logToConsole: true, context: { source: 'ChatOrchestration', action } });
}

export class ChatOrchestration {
  async addMessage(conversationId: string, message: MessageInput): Promise<Message> {
    try {
      const record = await messageStorage.addMessage(conversationId, message);
      await conversationStorage.updateCounters(conversationId, async () => ({
        messageCount: await messageStorage.countMessages(conversationId),
        lastMessagePreview: previewOf(record),
      }));
      return record;
    } catch (err) {
      report(err, 'addMessage');
      throw err;
    }
  }

  async deleteMessage(conversationId: string, messageId: string): Promise<boolean> {
    try {
      await messageStorage.deleteMessage(conversationId, messageId);
      await conversationStorage.updateCounters(conversationId, async () => {
        const left = await messageStorage.loadMessages(conversationId);
        return { messageCount: left.length, lastMessagePreview: previewOf(left[left.length - 1]) };
      });
      return true;
    } catch (err) {
      report(err, 'deleteMessage');
      throw err;
    }
  }

  async clearMessages(conversationId: string): Promise<void> {
    try {
      await messageStorage.clearMessages(conversationId);
      await conversationStorage.updateCounters(conversationId, async () => ({ messageCount: 0 }));
    } catch (err) {
      report(err, 'clearMessages');
      throw err;
    }
  }

  async deleteConversation(conversationId: string): Promise<boolean> {
    try {
      await conversationStorage.deleteConversation(conversationId);
      await messageStorage.clearMessages(conversationId);
      return true;
    } catch (err) {
      report(err, 'deleteConversation');
      throw err;
    }
  }

  async clearAll(): Promise<void> {
    try {
      const conversations = await conversationStorage.loadConversations();
      for (const c of conversations) await messageStorage.clearMessages(c.id);
      await conversationStorage.saveConversations([]);
    } catch (err) {
      report(err, 'clearAll');
      throw err;
    }
  }
}

export const chatOrchestration = new ChatOrchestration();
