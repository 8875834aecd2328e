// One message file per conversation (messages.json) and the collaboration records beside it.
import { handleError } from '../errors/ErrorHandlingService';
import { DamagedTableError, parseStoredArray, storageProvider } from '../storage/HostStorageProvider';
import { KeyBuilder } from '../storage/KeyBuilder';
import { reviveMessage } from './dates';
import type { CollaborationRecord, Message } from './types';

type StoredMessage = Record<string, unknown> & { id?: unknown };

function reportPlainly(err: unknown): void {
  handleError(err, { logToConsole: true });
}

const parseList = (text: string | null, key: string) => parseStoredArray<StoredMessage>(text, key);

export function collaborationFileName(index: number): string {
  return `collaboration_${String(index).padStart(3, '0')}.json`;
}

export interface UpdateMessageOptions {
  /** Asked when no record has the id: answering true appends the changes as a new record. */
  appendWhenMissing?: () => Promise<boolean>;
}

export class MessageRepository {
  private readonly keyBuilder = new KeyBuilder();
  readonly basePath = 'chat/messages';

  buildConversationDir(conversationId: string): Promise<string> {
    return this.keyBuilder.buildKey(this.basePath, conversationId);
  }

  async buildMessagesKey(conversationId: string): Promise<string> {
    return `${await this.buildConversationDir(conversationId)}/messages.json`;
  }

  async loadMessages(conversationId: string): Promise<Message[]> {
    try {
      const key = await this.buildMessagesKey(conversationId);
      const now = new Date();
      return parseList(await storageProvider.loadRaw(key), key).map((m) => reviveMessage(m, now));
    } catch (err) {
      reportPlainly(err);
      return [];
    }
  }

  /** How many records the message file holds; the page's own last write answers without reading the file. */
  async countMessages(conversationId: string): Promise<number> {
    try {
      const written = storageProvider.writtenArrayLength(await this.buildMessagesKey(conversationId));
      if (written !== null) return written;
    } catch (err) {
      reportPlainly(err);
      return 0;
    }
    return (await this.loadMessages(conversationId)).length;
  }

  async saveMessages(conversationId: string, list: Message[]): Promise<void> {
    let key: string;
    try {
      key = await this.buildMessagesKey(conversationId);
    } catch (err) {
      reportPlainly(err);
      throw err;
    }
    await storageProvider.withKeyLock(key, () => this.writeList(key, list));
  }

  async addMessage(conversationId: string, message: Message): Promise<void> {
    await this.change(conversationId, async (list) => [...list, message as unknown as StoredMessage], message);
  }

  /** Lays `changes` over the record with `messageId`; without such a record nothing is written. */
  async updateMessage(
    conversationId: string,
    messageId: string,
    changes: Partial<Message>,
    options: UpdateMessageOptions = {},
  ): Promise<void> {
    await this.change(conversationId, async (list) => {
      const index = list.findIndex((m) => m.id === messageId);
      if (index < 0) {
        if (options.appendWhenMissing && (await options.appendWhenMissing())) {
          return [...list, { ...changes, updatedAt: new Date() } as StoredMessage];
        }
        return null;
      }
      const next = list.slice();
      next[index] = { ...list[index], ...changes, updatedAt: new Date() };
      return next;
    });
  }

  async deleteMessage(conversationId: string, messageId: string): Promise<void> {
    await this.change(conversationId, async (list) => list.filter((m) => m.id !== messageId));
  }

  async deleteAllMessages(conversationId: string): Promise<void> {
    try {
      const dir = await this.buildConversationDir(conversationId);
      await storageProvider.withKeyLock(`${dir}/messages.json`, () => storageProvider.deleteDirectory(dir));
    } catch (err) {
      reportPlainly(err);
      throw err;
    }
  }

  async saveCollaboration(conversationId: string, index: number, record: CollaborationRecord): Promise<void> {
    try {
      const dir = await this.buildConversationDir(conversationId);
      await storageProvider.saveRaw(`${dir}/${collaborationFileName(index)}`, JSON.stringify(record, null, 2));
    } catch (err) {
      reportPlainly(err);
    }
  }

  /**
   * One queued read-change-write of the message file; a null change writes nothing. A change that only
   * adds `appended` at the end is written as text when the provider knows the file's text.
   */
  private async change(
    conversationId: string,
    apply: (list: StoredMessage[]) => Promise<StoredMessage[] | null>,
    appended?: object,
  ): Promise<void> {
    const key = await this.buildMessagesKey(conversationId);
    await storageProvider.withKeyLock(key, async () => {
      if (appended) {
        try {
          if (await storageProvider.appendToArray(key, appended)) return;
        } catch (err) {
          reportPlainly(err);
          throw err;
        }
      }
      let text: string | null;
      try {
        text = await storageProvider.loadRawStrict(key);
      } catch (err) {
        throw new DamagedTableError(key, err);
      }
      const next = await apply(parseList(text, key));
      if (next) await this.writeList(key, next);
    });
  }

  private async writeList(key: string, list: unknown[]): Promise<void> {
    try {
      await storageProvider.saveArray(key, list);
    } catch (err) {
      reportPlainly(err);
      throw err;
    }
  }
}

export const messageRepository = new MessageRepository();
