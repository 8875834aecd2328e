// The message service: completes each new record and reports every failure.
import { errorHandlers } from '../errors/errorHandlers';
import { generateId } from '../utils/ids';
import { conversationRepository } from './ConversationRepository';
import { messageRepository } from './MessageRepository';
import type { Message, MessageInput } from './types';

const report = (err: unknown, action: string) => errorHandlers.chat.messageStorageFailed(err, action);

export interface MessageUpdateOptions {
  /** Store the changes as a new record when none has the id and the conversation still exists. */
  appendIfConversationExists?: boolean;
}

export class MessageStorage {
  async loadMessages(conversationId: string): Promise<Message[]> {
    try {
      const list = await messageRepository.loadMessages(conversationId);
      return Array.isArray(list) ? list : [];
    } catch (err) {
      report(err, 'loadMessages');
      return [];
    }
  }

  /** The number of stored messages, as loadMessages(...).length gives it. */
  async countMessages(conversationId: string): Promise<number> {
    try {
      return await messageRepository.countMessages(conversationId);
    } catch (err) {
      report(err, 'loadMessages');
      return 0;
    }
  }

  async saveMessages(conversationId: string, list: Message[]): Promise<void> {
    try {
      await messageRepository.saveMessages(conversationId, list);
    } catch (err) {
      report(err, 'saveMessages');
      throw err;
    }
  }

  async addMessage(conversationId: string, message: MessageInput): Promise<Message> {
    try {
      const now = new Date();
      const record = {
        ...message,
        conversationId,
        id: message.id ? message.id : generateId('msg'),
        status: message.status ? message.status : 'sent',
        isTemp: false,
        createdAt: message.createdAt ? new Date(message.createdAt) : now,
        updatedAt: now,
      } as Message;
      await messageRepository.addMessage(conversationId, record);
      return record;
    } catch (err) {
      report(err, 'addMessage');
      throw err;
    }
  }

  async updateMessage(
    conversationId: string,
    messageId: string,
    changes: Partial<Message>,
    options: MessageUpdateOptions = {},
  ): Promise<null> {
    try {
      const appendWhenMissing = options.appendIfConversationExists
        ? async () => (await conversationRepository.findById(conversationId)) !== null
        : undefined;
      await messageRepository.updateMessage(
        conversationId,
        messageId,
        { ...changes, updatedAt: new Date() },
        {
          appendWhenMissing,
        },
      );
      return null;
    } catch (err) {
      report(err, 'updateMessage');
      throw err;
    }
  }

  async deleteMessage(conversationId: string, messageId: string): Promise<boolean> {
    try {
      await messageRepository.deleteMessage(conversationId, messageId);
      return true;
    } catch (err) {
      report(err, 'deleteMessage');
      throw err;
    }
  }

  async clearMessages(conversationId: string): Promise<void> {
    try {
      await messageRepository.deleteAllMessages(conversationId);
    } catch (err) {
      report(err, 'clearMessages');
      throw err;
    }
  }
}

export const messageStorage = new MessageStorage();
