// The conversation list, the selected conversation and the messages loaded so far.
import { create } from 'zustand';
import { devtools } from 'zustand/middleware';
import { generateRandomId } from '../utils/ids';
import { chatOrchestration } from './ChatOrchestration';
import { conversationStorage } from './ConversationStorage';
import { messageStorage } from './MessageStorage';
import type { Conversation, Message, MessageInput } from './types';

export interface ChatState {
  conversations: Conversation[];
  activeConversationId: string | null;
  messagesByConversation: Record<string, Message[]>;
  loading: boolean;
  error: string | null;
  /** Set by the first conversation load that succeeded; fired missions wait for it. */
  conversationsLoaded: boolean;

  loadConversations(): Promise<void>;
  createConversation(): Promise<void>;
  renameConversation(id: string, title: string): Promise<void>;
  deleteConversation(id: string): Promise<void>;
  selectConversation(id: string | null): void;
  addMessage(conversationId: string, message: MessageInput): Promise<void>;
  replaceMessage(conversationId: string, messageId: string, message: MessageInput | null): Promise<void>;
  updateMessageStatus(conversationId: string, messageId: string, status: string): void;
  clearMessages(conversationId: string): Promise<void>;
  getMessages(conversationId: string): Message[];
  loadMessages(conversationId: string): Promise<void>;
  setLoading(value: boolean): void;
}

function buildRecord(conversationId: string, message: MessageInput, status?: string): Message {
  return {
    ...message,
    conversationId,
    id: message.id ? message.id : generateRandomId(),
    status: status ?? (message.status ? message.status : 'sent'),
    isTemp: false,
  } as Message;
}

export const useChatStore = create<ChatState>()(
  devtools(
    (set, get) => ({
      conversations: [],
      activeConversationId: null,
      messagesByConversation: {},
      loading: false,
      error: null,
      conversationsLoaded: false,

      async loadConversations() {
        const conversations = await conversationStorage.loadConversations();
        set({ conversations, conversationsLoaded: true });
      },

      async createConversation() {
        const earlier = get().conversations;
        const created = await conversationStorage.createConversation(`新对话 ${earlier.length + 1}`);
        set({ conversations: [created, ...earlier], activeConversationId: created.id });
      },

      async renameConversation(id, title) {
        const updated = await conversationStorage.updateConversation(id, { title });
        if (!updated) throw new Error('Conversation not found');
        set((s) => ({ conversations: s.conversations.map((c) => (c.id === id ? updated : c)) }));
      },

      async deleteConversation(id) {
        await chatOrchestration.deleteConversation(id);
        set((s) => {
          const conversations = s.conversations.filter((c) => c.id !== id);
          const activeConversationId = s.activeConversationId === id ? (conversations[0]?.id ?? null) : s.activeConversationId;
          return { conversations, activeConversationId };
        });
      },

      selectConversation(id) {
        set({ activeConversationId: id });
      },

      async addMessage(conversationId, message) {
        const record = buildRecord(conversationId, message);
        try {
          await chatOrchestration.addMessage(conversationId, record);
        } catch {
          // the storage layers have reported it; the message is shown all the same
        }
        // A load that ran while the write was in flight may already hold this record.
        set((s) => {
          const list = s.messagesByConversation[conversationId] ?? [];
          const next = list.some((m) => m.id === record.id) ? list.map((m) => (m.id === record.id ? record : m)) : [...list, record];
          return { messagesByConversation: { ...s.messagesByConversation, [conversationId]: next } };
        });
      },

      async replaceMessage(conversationId, messageId, message) {
        if (message) {
          const record = buildRecord(conversationId, message, 'sent');
          try {
            await messageStorage.updateMessage(conversationId, messageId, record, { appendIfConversationExists: true });
          } catch {
            // the storage layers have reported it
          }
          set((s) => ({
            messagesByConversation: {
              ...s.messagesByConversation,
              [conversationId]: (s.messagesByConversation[conversationId] ?? []).map((m) => (m.id === messageId ? record : m)),
            },
          }));
          return;
        }
        try {
          await chatOrchestration.deleteMessage(conversationId, messageId);
        } catch {
          // the storage layers have reported it
        }
        set((s) => ({
          messagesByConversation: {
            ...s.messagesByConversation,
            [conversationId]: (s.messagesByConversation[conversationId] ?? []).filter((m) => m.id !== messageId),
          },
        }));
      },

      updateMessageStatus(conversationId, messageId, status) {
        set((s) => ({
          messagesByConversation: {
            ...s.messagesByConversation,
            [conversationId]: (s.messagesByConversation[conversationId] ?? []).map((m) => (m.id === messageId ? { ...m, status } : m)),
          },
        }));
      },

      async clearMessages(conversationId) {
        try {
          await chatOrchestration.clearMessages(conversationId);
        } catch {
          // the storage layers have reported it
        }
        set((s) => ({ messagesByConversation: { ...s.messagesByConversation, [conversationId]: [] } }));
      },

      getMessages(conversationId) {
        return get().messagesByConversation[conversationId] ?? [];
      },

      async loadMessages(conversationId) {
        if (!conversationId) return;
        set({ loading: true, error: null });
        try {
          const list = await messageStorage.loadMessages(conversationId);
          set((s) => ({
            messagesByConversation: { ...s.messagesByConversation, [conversationId]: list },
            loading: false,
          }));
        } catch (err) {
          set({ error: 'Failed to load messages', loading: false });
          throw err;
        }
      },

      setLoading(value) {
        set({ loading: value });
      },
    }),
    { name: 'ChatStore' },
  ),
);
