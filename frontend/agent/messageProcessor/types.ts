// Records passed along the send flow: from the chat input to the stored reply.

/** The parts of a stored message the send flow writes and reads. */
export interface FlowMessage {
  id?: string;
  conversationId?: string;
  role: 'user' | 'assistant' | 'system' | 'tool';
  content: string;
  reasoningContent?: string;
  modelId?: string;
  status?: string;
  isTemp?: boolean;
  createdAt?: string;
  updatedAt?: string;
  _isStreaming?: boolean;
  _shouldScrollOnRender?: boolean;
  [key: string]: unknown;
}

export type AddMessageFn = (conversationId: string, message: FlowMessage) => Promise<unknown> | unknown;
/** `null` removes the message. */
export type ReplaceMessageFn = (conversationId: string, messageId: string, message: FlowMessage | null) => Promise<unknown> | unknown;

export interface HistoryMessage {
  role: string;
  content: string;
}

export interface SendInputArgs {
  inputValue: string;
  setLoading: (loading: boolean) => void;
  createConversation: () => Promise<unknown> | unknown;
  activeConversationId: string | null | undefined;
  addMessage: AddMessageFn;
}

export interface SendInputResult {
  conversationId: string;
  messageContent: string;
  userMessageId: string;
}

export interface CreateAIMessageArgs {
  conversationId: string;
  modelId?: string | null;
  addMessage: AddMessageFn;
}

export interface ProcessMessageArgs {
  conversationId: string;
  messageContent: string;
  modelId?: string | null;
  userMessageId: string;
  addMessage: AddMessageFn;
  replaceMessage: ReplaceMessageFn;
  signal?: AbortSignal;
}

/** One agent run: a chat message or a fired mission. */
export interface AgentRunRequest {
  messageContent: string;
  aiMessageId: string;
  userMessageId: string;
  conversationId: string;
  historyMessages?: HistoryMessage[];
  collaborationIndex?: number;
  signal?: AbortSignal;
  modelId?: string | null;
  addMessage: AddMessageFn;
  replaceMessage: ReplaceMessageFn;
}

export interface AgentRunResult {
  success: true;
  content: string;
}
