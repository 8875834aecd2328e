// The per-device conversation table chat/conversations.json, newest first.
import { BaseRepository } from '../storage/BaseRepository';
import { NO_WRITE } from '../storage/HostStorageProvider';
import { handleError } from '../errors/ErrorHandlingService';
import { generateId } from '../utils/ids';
import type { StoredConversation } from './types';

/** Puts a conversation's fields in their record order and leaves out absent optional ones. */
export function orderConversation(c: StoredConversation): StoredConversation {
  const out: StoredConversation = { id: c.id, title: c.title, messageCount: c.messageCount } as StoredConversation;
  if (c.lastMessagePreview !== undefined) out.lastMessagePreview = c.lastMessagePreview;
  if (c.modelId !== undefined) out.modelId = c.modelId;
  for (const [field, value] of Object.entries(c)) {
    if (!(field in out) && field !== 'createdAt' && field !== 'updatedAt' && value !== undefined) {
      (out as Record<string, unknown>)[field] = value;
    }
  }
  out.createdAt = c.createdAt;
  out.updatedAt = c.updatedAt;
  return out;
}

export class ConversationRepository extends BaseRepository<StoredConversation> {
  protected getStoragePath(): string {
    return 'chat';
  }

  protected getTableName(): string {
    return 'conversations.json';
  }

  async create(title: string): Promise<StoredConversation | null> {
    try {
      const now = new Date();
      const record: StoredConversation = {
        id: generateId('conv'),
        title,
        messageCount: 0,
        createdAt: now,
        updatedAt: now,
      };
      await this.modify((earlier) => [record, ...earlier]);
      return record;
    } catch (err) {
      handleError(err, {
        showToast: false,
        logToConsole: true,
        context: { source: 'ConversationRepository', action: 'create', title },
      });
      return null;
    }
  }

  /**
   * One queued change of a single entry: `change` gets the stored entry and answers its
   * replacement, or null to write nothing. A missing entry writes nothing.
   */
  async changeEntry(id: string, change: (entry: StoredConversation) => Promise<StoredConversation | null>): Promise<void> {
    await this.modify(async (records) => {
      const index = records.findIndex((r) => r.id === id);
      if (index < 0) return NO_WRITE;
      const replacement = await change(records[index]);
      if (!replacement) return NO_WRITE;
      const next = records.slice();
      next[index] = orderConversation(replacement);
      return next;
    });
  }
}

export const conversationRepository = new ConversationRepository();
