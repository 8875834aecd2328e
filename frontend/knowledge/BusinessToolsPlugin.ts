// The "business-tools" plugin: the agent's ten tools over the knowledge base. Each tool forwards
// to one operation of the dependencies it was handed and wraps the outcome as a tool result.
import { createLogger } from '../data/logging/logger';
import { BaseToolPlugin } from '../agent/tools/BaseToolPlugin';
import { ToolCategory, type ToolResult } from '../agent/tools/types';
import type { FileItem, KnowledgeItem, ReadResult } from './types';

const logger = createLogger('BusinessToolsPlugin');

export interface BusinessFileService {
  listFiles(options: { parentId?: string }): Promise<FileItem[]>;
  readFile(id: string): Promise<ReadResult>;
  writeFile(id: string, content: string): Promise<void>;
  copyFile(id: string, newTitle: string, targetParentId?: string): Promise<FileItem>;
}

export interface BusinessKnowledgeService {
  createDocument(title: string, content: string, fileType: string, parentId?: string): Promise<KnowledgeItem>;
  createFolder(title: string, parentId?: string): Promise<KnowledgeItem>;
  getOrCreateFolder(title: string, parentId?: string): Promise<KnowledgeItem>;
  deleteResource(id: string, type: string): Promise<void>;
  renameResource(id: string, type: string, newName: string): Promise<void>;
  moveResource(id: string, type: string, targetParentId?: string): Promise<KnowledgeItem | null | undefined>;
}

export interface BusinessDependencies {
  fileService: BusinessFileService;
  knowledgeService: BusinessKnowledgeService;
}

const str = (description: string) => ({ type: 'string', description });
const kind = { type: 'string', enum: ['document', 'folder'], description: 'Resource type' };

const lines = (...text: string[]) => text.join('\n');

/** The text the model sees for a failure: its message, the refusal text itself, or the fallback. */
export function failureText(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === 'string' && error) return error;
  return fallback;
}

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- one table of tools, each reading its own schema's fields
type Run = (deps: BusinessDependencies, args: any) => Promise<unknown>;

interface ToolSpec {
  name: string;
  description: string;
  properties: Record<string, unknown>;
  required: string[];
  fallback: string;
  run: Run;
}

const TOOLS: ToolSpec[] = [
  {
    name: 'list_files',
    description: 'List files and folders in specified directory',
    properties: { folder_id: str('Folder ID, if not provided lists root directory') },
    required: [],
    fallback: 'Failed to list files',
    run: (d, a) => d.fileService.listFiles({ parentId: a.folder_id }),
  },
  {
    name: 'read_file',
    description: 'Read file content',
    properties: { file_id: str('File ID') },
    required: ['file_id'],
    fallback: 'Failed to read file',
    run: (d, a) => d.fileService.readFile(a.file_id),
  },
  {
    name: 'write_file',
    description: 'Write file content',
    properties: { file_id: str('File ID'), content: str('File content') },
    required: ['file_id', 'content'],
    fallback: 'Failed to write file',
    run: async (d, a) => {
      await d.fileService.writeFile(a.file_id, a.content);
      return { message: 'File written successfully' };
    },
  },
  {
    name: 'create_document',
    description: 'Create new document',
    properties: {
      title: str('Document title'),
      content: str('Document content'),
      file_type: str('File type, supports txt or docx, default txt'),
      parent_id: str('Parent folder ID'),
    },
    required: ['title', 'content'],
    fallback: 'Failed to create document',
    run: async (d, a) => {
      const type = a.file_type === 'docx' ? 'docx' : 'txt';
      return { document: await d.knowledgeService.createDocument(a.title, a.content, type, a.parent_id) };
    },
  },
  {
    name: 'delete_resource',
    description: lines(
      'Delete resources (documents or folders) from knowledge base.',
      '',
      'Note: This is for deleting knowledge base resources, not local files!',
      '',
      'Use examples:',
      '- Delete knowledge base document → { "id": "doc-abc123", "type": "document" }',
      '- Delete folder → { "id": "folder-ghi789", "type": "folder" }',
    ),
    properties: {
      id: str('Resource ID, as reported by list_files'),
      type: kind,
    },
    required: ['id', 'type'],
    fallback: 'Failed to delete resource',
    run: async (d, a) => {
      await d.knowledgeService.deleteResource(a.id, a.type);
      return { id: a.id, type: a.type, deleted: true };
    },
  },
  {
    name: 'rename_resource',
    description: lines(
      'Rename resources (documents or folders) in knowledge base.',
      '',
      'Use examples:',
      '- Rename document → { "id": "doc-abc123", "type": "document", "newName": "new name" }',
    ),
    properties: { id: str('Resource ID'), type: kind, newName: str('New name') },
    required: ['id', 'type', 'newName'],
    fallback: 'Failed to rename',
    run: async (d, a) => {
      await d.knowledgeService.renameResource(a.id, a.type, a.newName);
      return { id: a.id, type: a.type, newName: a.newName };
    },
  },
  {
    name: 'copy_document',
    description: lines(
      'Copy documents or folders to specified location.',
      '',
      'Use examples:',
      '- Copy document → { "resourceId": "doc-abc123", "newTitle": "new document name", "parentId": "folder-xyz" }',
    ),
    properties: {
      resourceId: str('Resource ID to copy'),
      newTitle: str('New name (optional)'),
      parentId: str('Target folder ID (optional)'),
    },
    required: ['resourceId'],
    fallback: 'Failed to copy',
    run: (d, a) => d.fileService.copyFile(a.resourceId, a.newTitle ?? '', a.parentId),
  },
  {
    name: 'create_folder',
    description: lines(
      'Create new folder.',
      '',
      'Use examples:',
      '- Create folder → { "title": "new folder" }',
      '- Create in specified folder → { "title": "sub folder", "parentId": "folder-abc123" }',
    ),
    properties: { title: str('Folder name'), parentId: str('Parent folder ID (optional)') },
    required: ['title'],
    fallback: 'Failed to create folder',
    run: (d, a) => d.knowledgeService.createFolder(a.title, a.parentId),
  },
  {
    name: 'get_or_create_folder',
    description: lines(
      'Get existing folder by name or create if not exists. Use this instead of create_folder when collaborating with other models to avoid duplicate folders.',
      '',
      'Use examples:',
      '- Get or create folder → { "title": "components" }',
      '- Get or create in parent folder → { "title": "components", "parentId": "folder-abc123" }',
    ),
    properties: { title: str('Folder name'), parentId: str('Parent folder ID (optional)') },
    required: ['title'],
    fallback: 'Failed to get or create folder',
    run: (d, a) => d.knowledgeService.getOrCreateFolder(a.title, a.parentId),
  },
  {
    name: 'move_resource',
    description: lines(
      'Move a document or folder to a different folder.',
      '',
      'Use examples:',
      '- Move document to folder → { "id": "doc-123", "type": "document", "targetParentId": "folder-abc" }',
      '- Move folder to another folder → { "id": "folder-xyz", "type": "folder", "targetParentId": "folder-abc" }',
      '- Move to root (no parent) → { "id": "doc-123", "type": "document" }',
    ),
    properties: {
      id: str('Resource ID to move'),
      type: kind,
      targetParentId: str('Target parent folder ID (omit to move to root)'),
    },
    required: ['id', 'type'],
    fallback: 'Failed to move resource',
    run: (d, a) => d.knowledgeService.moveResource(a.id, a.type, a.targetParentId),
  },
];

export class BusinessToolsPlugin extends BaseToolPlugin {
  readonly name = 'business-tools';
  readonly description = 'Business tools including file and knowledge base management';
  protected readonly logger = logger;
  deps: BusinessDependencies | null = null;

  constructor() {
    super();
    for (const tool of TOOLS) {
      this.registerTool(
        {
          type: 'function',
          function: {
            name: tool.name,
            description: tool.description,
            parameters: { type: 'object', properties: tool.properties, required: tool.required },
          },
        },
        (args) => this.run(tool, args),
        ToolCategory.BUSINESS,
      );
    }
    logger.info('[BusinessToolsPlugin] Tools registered');
  }

  setDependencies(deps: BusinessDependencies): void {
    this.deps = deps;
    logger.info('[BusinessToolsPlugin] Dependencies injected');
  }

  protected async onInitialize(): Promise<void> {
    logger.info('[BusinessToolsPlugin] Plugin initialized');
  }

  private async run(tool: ToolSpec, args: unknown): Promise<ToolResult> {
    if (!this.deps) return { success: false, result: null, error: 'Dependency not injected' };
    try {
      return { success: true, result: await tool.run(this.deps, args ?? {}) };
    } catch (error) {
      return { success: false, result: null, error: failureText(error, tool.fallback) };
    }
  }
}
