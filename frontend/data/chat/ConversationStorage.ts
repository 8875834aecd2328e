// The conversation service: stored dates become dates again, and failures are reported.
import { handleError } from '../errors/ErrorHandlingService';
import { DamagedTableError } from '../storage/HostStorageProvider';
import { conversationRepository } from './ConversationRepository';
import { reviveConversation } from './dates';
import type { Conversation, StoredConversation } from './types';

function report(err: unknown, action: string): void {
  handleError(err, { showToast: false, logToConsole: true, context: { source: 'ConversationStorage', action } });
}

export interface ConversationCounters {
  messageCount: number;
  lastMessagePreview?: string;
}

export class ConversationStorage {
  async loadConversations(): Promise<Conversation[]> {
    try {
      return (await conversationRepository.findAll()).map(reviveConversation);
    } catch (err) {
      report(err, 'loadConversations');
      return [];
    }
  }

  async saveConversations(list: Conversation[]): Promise<void> {
    try {
      await conversationRepository.saveAll(list);
    } catch (err) {
      report(err, 'saveConversations');
      throw err;
    }
  }

  async createConversation(title: string): Promise<Conversation> {
    try {
      const record = await conversationRepository.create(title);
      if (!record) throw new Error('Failed to create conversation');
      return reviveConversation(record);
    } catch (err) {
      report(err, 'createConversation');
      throw err;
    }
  }

  async updateConversation(id: string, changes: Partial<StoredConversation>): Promise<Conversation | null> {
    try {
      await conversationRepository.update(id, { ...changes, updatedAt: new Date() });
      const record = await conversationRepository.findById(id);
      return record ? reviveConversation(record) : null;
    } catch (err) {
      report(err, 'updateConversation');
      throw err;
    }
  }

  async deleteConversation(id: string): Promise<boolean> {
    try {
      await conversationRepository.delete(id);
      return true;
    } catch (err) {
      report(err, 'deleteConversation');
      throw err;
    }
  }

  /**
   * Sets a conversation's counters and `updatedAt` in one queued change of the table, the
   * entry keeping its place. A conversation that is not in the table, or a table that
   * cannot be read, is left alone.
   */
  async updateCounters(id: string, compute: () => Promise<ConversationCounters>): Promise<void> {
    try {
      await conversationRepository.changeEntry(id, async (entry) => {
        const counters = await compute();
        const next: StoredConversation = { ...entry, messageCount: counters.messageCount, updatedAt: new Date() };
        if (counters.lastMessagePreview === undefined) delete next.lastMessagePreview;
        else next.lastMessagePreview = counters.lastMessagePreview;
        return next;
      });
    } catch (err) {
      if (err instanceof DamagedTableError) {
        report(err, 'loadConversations');
        return;
      }
      report(err, 'saveConversations');
      throw err;
    }
  }
}

export const conversationStorage = new ConversationStorage();
