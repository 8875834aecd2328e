// Turns stored ISO date texts back into dates.
import type { Conversation, Message, StoredConversation } from './types';

export function reviveConversation(record: StoredConversation): Conversation {
  return { ...record, createdAt: new Date(record.createdAt), updatedAt: new Date(record.updatedAt) };
}

function dateOrNow(value: unknown, now: Date): Date {
  if (value === undefined || value === null || value === '') return now;
  return new Date(value as string | number | Date);
}

export function reviveMessage(record: Record<string, unknown>, now = new Date()): Message {
  return {
    ...record,
    createdAt: dateOrNow(record.createdAt, now),
    updatedAt: dateOrNow(record.updatedAt, now),
  } as Message;
}
