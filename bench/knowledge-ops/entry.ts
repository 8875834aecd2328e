// Bench-only bundle: the real knowledge services, handed to a script in the page of the real program.
import { KnowledgeService } from '../../frontend/knowledge/KnowledgeService';
import { documentFolderService } from '../../frontend/knowledge/DocumentFolderService';
import { invoke } from '../../frontend/bridge';

(window as unknown as { __corvaneBench: unknown }).__corvaneBench = { KnowledgeService, documentFolderService, invoke };
