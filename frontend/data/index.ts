// The data layer's public surface.
export { Logger, logger, createLogger, type LogLevel, type TaggedLogger } from './logging/logger';
export {
  AppError,
  NetworkError,
  AuthError,
  ErrorType,
  ErrorSeverity,
  isAppError,
  toAppError,
  type ErrorInfo,
  type ErrorContext,
  type AppErrorOptions,
} from './errors/AppError';
export { ErrorHandlingService, errorHandlingService, handleError, type HandleErrorOptions } from './errors/ErrorHandlingService';
export { errorHandlers } from './errors/errorHandlers';
export {
  HostStorageProvider,
  storageProvider,
  isProtectedSecret,
  DamagedTableError,
  type DirectoryEntry,
  type StoredRecord,
} from './storage/HostStorageProvider';
export { generateDeviceId, DEVICE_ID_KEY, type DeviceIdRecord } from './storage/deviceId';
export { KeyBuilder } from './storage/KeyBuilder';
export { BaseRepository } from './storage/BaseRepository';
export { generateId, generateTimestampId, generateRandomId, stripDocumentExtension, sanitizeFileName } from './utils/ids';
export type { Conversation, StoredConversation, Message, MessageInput, MessageRole, CollaborationRecord } from './chat/types';
export { ConversationRepository, conversationRepository } from './chat/ConversationRepository';
export { ConversationStorage, conversationStorage } from './chat/ConversationStorage';
export { MessageRepository, messageRepository, collaborationFileName } from './chat/MessageRepository';
export { MessageStorage, messageStorage } from './chat/MessageStorage';
export { ChatOrchestration, chatOrchestration } from './chat/ChatOrchestration';
export { useChatStore, type ChatState } from './chat/chatStore';
export type { ModelRecord, AddModelInput } from './models/types';
export { getModelLogo, getModelDisplayName, DEFAULT_MODEL_LOGO } from './models/modelDisplay';
export { ModelRepository, modelRepository } from './models/ModelRepository';
export { ModelStorage, modelStorage, getModelStorage } from './models/ModelStorage';
export { ModelOrchestration, modelOrchestration, getModelOrchestration } from './models/ModelOrchestration';
export { AppInitializer, type StartupStep } from './app/AppInitializer';
export { useAppInitialization } from './app/useAppInitialization';
export { useModelState, type ModelState } from './app/useModelState';
export { useConversations } from './app/useConversations';
export { useMessages } from './app/useMessages';
