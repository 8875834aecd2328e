// Records of conversations, messages and collaboration runs as the chat layer keeps them.

export interface Conversation {
  id: string;
  title: string;
  messageCount: number;
  lastMessagePreview?: string;
  modelId?: string;
  createdAt: Date;
  updatedAt: Date;
}

/** A conversation as the table file holds it (dates as ISO text). */
export type StoredConversation = Omit<Conversation, 'createdAt' | 'updatedAt'> & {
  createdAt: Date | string;
  updatedAt: Date | string;
};

export type MessageRole = 'user' | 'assistant' | (string & {});

export interface Message {
  id: string;
  conversationId: string;
  role: MessageRole;
  content: string;
  reasoningContent?: string;
  modelId?: string;
  status: string;
  isTemp: boolean;
  createdAt: Date;
  updatedAt?: Date;
  _isStreaming?: boolean;
  _shouldScrollOnRender?: boolean;
  tool_calls?: unknown;
  tool_call_id?: string;
}

/**
 * What callers hand in to add or replace a message; the storage completes the rest.
 * Further fields a caller puts in are stored unchanged.
 */
export type MessageInput = Partial<Omit<Message, 'createdAt' | 'updatedAt'>> & {
  createdAt?: Date | string;
  updatedAt?: Date | string;
};

export interface CollaborationRecord {
  timestamp: string;
  userMessageId: string;
  aiMessageId: string;
  userInput: string;
  collaboration: {
    actions: unknown[];
    decisions: unknown[];
    toolResults: unknown[];
    subModelExecutions: unknown[];
  };
  finalResponse: unknown;
  stats: unknown;
}
