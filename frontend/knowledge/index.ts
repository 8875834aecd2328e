// The knowledge base's public surface.
export * from './types';
export {
  DocumentIndexRepository,
  documentIndexRepository,
  DocumentIndexStorage,
  documentIndexStorage,
  getDocumentIndexStorage,
} from './DocumentIndexStorage';
export {
  DocumentContentRepository,
  documentContentRepository,
  DocumentContentStorage,
  documentContentStorage,
  getDocumentContentStorage,
} from './DocumentContentStorage';
export { DocumentEventManager, documentEventManager, type DocumentChangeCallback } from './DocumentEventManager';
export { KnowledgeFileSystemRepository, knowledgeFileSystemRepository } from './KnowledgeFileSystemRepository';
export { DocumentFileService, documentFileService, getDocumentFileService } from './DocumentFileService';
export {
  DocumentFolderService,
  documentFolderService,
  CANNOT_MOVE_INTO_ITSELF,
  CANNOT_MOVE_INTO_SUBFOLDER,
  USE_MOVE_FOLDER,
} from './DocumentFolderService';
export { KnowledgeService, type CreateDocumentArgs, type FolderArgs, type ResourceKind } from './KnowledgeService';
export {
  useKnowledgeOperations,
  createKnowledgeOperations,
  type KnowledgeOperations,
  type DocumentResult,
  type FolderResult,
} from './useKnowledgeOperations';
export { DocumentDataService, documentDataService, getDocumentDataService, toFileItem, CANNOT_WRITE_FOLDER } from './DocumentDataService';
export {
  BusinessToolsPlugin,
  failureText,
  type BusinessDependencies,
  type BusinessFileService,
  type BusinessKnowledgeService,
} from './BusinessToolsPlugin';
export { businessDependencies } from './businessDependencies';
export { useNavigationStore, type NavigationState, type MainView, type KnowledgeFolderState } from './navigationStore';
export {
  ResourceManager,
  resourceManager,
  ResourceType,
  DocumentProvider,
  FolderProvider,
  initResourceManager,
  type ResourceProvider,
  type ResourceTypeValue,
} from './ResourceManager';
export { runKnowledgeChange, folderPathIn } from './knowledgeTree';
