// The "local-file-system" plugin: the user's own files, downloads and archives as tools of the model.
import { createLogger } from '../../data/logging/logger';
import { BaseToolPlugin } from '../../agent/tools/BaseToolPlugin';
import { ToolCategory, type ToolDefinition, type ToolHandler, type ToolResult } from '../../agent/tools/types';
import {
  formatFileSize,
  generateDownloadId,
  localFileSystemService,
  type FileEntry,
  type LocalFileSystemService,
} from './localFileSystemService';
import type { DownloadTask } from '../downloads/downloadStore';
import { runTrackedDownload } from '../downloads/trackDownload';

/** Runs one download as a row of the notification centre: adds the task, then awaits `start`. */
export type TrackDownload = (task: DownloadTask, start: () => Promise<string>) => Promise<string>;

export interface LocalFileSystemPluginOptions {
  service?: LocalFileSystemService;
  /** Where started downloads are shown; the host's events move them on. */
  trackDownload?: TrackDownload;
}

interface ModelEntry {
  name: string;
  type: 'directory' | 'file';
  size: string;
  modified: string;
}

const lines = (...l: string[]) => l.join('\n');

const DESCRIPTIONS = {
  list_desktop_files: lines(
    'List all files and folders on desktop.',
    '',
    'Use examples:',
    '- "Help me see what files are on the desktop"',
    '- "List desktop contents"',
    '- "What documents are on the desktop"',
    '',
    'Returns:',
    '- File name',
    '- File type (file/directory)',
    '- File size',
    '- Modified time',
  ),
  list_directory: lines(
    'List all files and folders in specified directory.',
    '',
    'Use examples:',
    '- "List contents of a folder"',
    '- "View directory structure"',
    '',
    'Parameters:',
    '- path: Full path of directory (e.g., "C:\\Users\\username\\Documents")',
  ),
  read_local_file: lines(
    'Read local text file content.',
    '',
    'Use examples:',
    '- "Read content of this file"',
    '- "Open text file"',
    '- "View file content"',
    '',
    'Supported formats:',
    '- Text files (.txt)',
    '- Markdown files (.md)',
    '- Code files (.js, .ts, .py, etc.)',
    '- JSON files (.json)',
    '- Other text formats',
    '',
    'Parameters:',
    '- path: Full path of the file',
  ),
  write_local_file: lines(
    'Write content to local file (create or overwrite).',
    '',
    'Use examples:',
    '- "Save content to file"',
    '- "Create new file"',
    '- "Modify file content"',
    '',
    'Parameters:',
    '- path: Full path of the file',
    '- content: File content',
  ),
  list_downloads_files: lines(
    'List all files and folders in downloads directory.',
    '',
    'Use examples:',
    '- "Help me see what\'s in the download directory"',
    '- "List recently downloaded files"',
    '- "Download folder contents"',
  ),
  create_local_directory: lines(
    'Create local directory (if not exists).',
    '',
    'Use examples:',
    '- "Create new folder"',
    '- "Create directory structure"',
    '',
    'Parameters:',
    '- path: Full path of the directory (will create all parent directories automatically)',
  ),
  delete_local_file: lines(
    'Delete local file or folder.',
    '',
    'Can delete:',
    '- Files at any path (e.g., desktop, downloads directory, etc.)',
    '- Folders (will recursively delete all contents)',
    '',
    'Danger: Cannot recover after deletion, please use with caution!',
    '',
    'Use examples:',
    '- "Delete file on desktop"',
    '- "Delete this folder"',
    '- "Remove local file"',
    '',
    'Parameters:',
    '- path: Full path of file or folder',
  ),
  // Points the model at the listing tools, which answer the real folder paths.
  download_file: lines(
    'Download file from URL to local path.',
    '',
    'IMPORTANT: Before using this tool, get the correct user directory path first:',
    '- list_desktop_files() - its "path" is the desktop folder',
    '- list_downloads_files() - its "path" is the downloads folder',
    '',
    'DO NOT guess user paths like "C:\\Users\\Administrator\\..." - always get the actual path first.',
    '',
    'Parameters:',
    '- url: URL to download from',
    '- save_path: Full local path to save the file (including filename)',
  ),
  unzip_file: lines(
    'Extract ZIP file to target directory.',
    '',
    'Use examples:',
    '- "Unzip this file"',
    '- "Extract ZIP to folder"',
    '- "Decompress archive"',
    '',
    'Parameters:',
    '- zip_path: Full path of the ZIP file',
    '- target_path: Directory to extract files to',
  ),
};

function definition(name: keyof typeof DESCRIPTIONS, params: Record<string, string>, required: string[]): ToolDefinition {
  const properties: Record<string, unknown> = {};
  for (const [key, description] of Object.entries(params)) properties[key] = { type: 'string', description };
  return {
    type: 'function',
    function: { name, description: DESCRIPTIONS[name], parameters: { type: 'object', properties, required } },
  };
}

/** The failure's own text: a host rejection string, an exception's message; else the tool's fixed text. */
function failure(error: unknown, fixed: string): ToolResult {
  let text = fixed;
  if (typeof error === 'string' && error !== '') text = error;
  else if (error instanceof Error && error.message !== '') text = error.message;
  return { success: false, result: null, error: text };
}

/** The last segment of a path split at "/" and "\\" (empty when it ends in one). */
function lastSegment(path: string): string {
  const parts = path.split(/[\\/]/);
  return parts[parts.length - 1];
}

function modelEntry(entry: FileEntry): ModelEntry {
  return {
    name: entry.name,
    type: entry.is_dir ? 'directory' : 'file',
    size: entry.is_file ? formatFileSize(entry.size) : '-',
    modified: entry.modified ? new Date(entry.modified * 1000).toLocaleString() : '-',
  };
}

export class LocalFileSystemPlugin extends BaseToolPlugin {
  readonly name = 'local-file-system';
  readonly description = 'Local file system tools for desktop and downloads directory';
  protected readonly logger = createLogger('LocalFileSystemPlugin');
  private readonly service: LocalFileSystemService;
  private readonly trackDownload: TrackDownload;

  constructor(options: LocalFileSystemPluginOptions = {}) {
    super();
    this.service = options.service ?? localFileSystemService;
    this.trackDownload = options.trackDownload ?? runTrackedDownload;
    const tools: Array<[ToolDefinition, ToolHandler]> = [
      [definition('list_desktop_files', {}, []), () => this.handleListDesktopFiles()],
      [definition('list_directory', { path: 'Full path of the directory' }, ['path']), (a) => this.handleListDirectory(a)],
      [definition('read_local_file', { path: 'Full path of the file' }, ['path']), (a) => this.handleReadLocalFile(a)],
      [
        definition('write_local_file', { path: 'Full path of the file', content: 'Content to write' }, ['path', 'content']),
        (a) => this.handleWriteLocalFile(a),
      ],
      [definition('list_downloads_files', {}, []), () => this.handleListDownloadsFiles()],
      [definition('create_local_directory', { path: 'Full path of the directory' }, ['path']), (a) => this.handleCreateLocalDirectory(a)],
      [definition('delete_local_file', { path: 'Full path of the file or folder' }, ['path']), (a) => this.handleDeleteLocalFile(a)],
      [
        definition('download_file', { url: 'URL to download from', save_path: 'Full local path to save the file (including filename)' }, [
          'url',
          'save_path',
        ]),
        (a) => this.handleDownloadFile(a),
      ],
      [
        definition('unzip_file', { zip_path: 'Full path of the ZIP file', target_path: 'Directory to extract files to' }, [
          'zip_path',
          'target_path',
        ]),
        (a) => this.handleUnzipFile(a),
      ],
    ];
    for (const [def, handler] of tools) this.registerTool(def, handler, ToolCategory.FILE_SYSTEM);
    this.logger.info('[LocalFileSystemPlugin] File system tools registered');
  }

  protected async onInitialize(): Promise<void> {
    this.logger.info('[LocalFileSystemPlugin] Plugin initialized');
  }

  private async listFolder(folder: Promise<string>) {
    const path = await folder;
    const entries = await this.service.listDirectory(path);
    const stats = {
      files: entries.filter((e) => e.is_file).length,
      directories: entries.filter((e) => e.is_dir).length,
      total: entries.length,
    };
    return { path, files: entries.map(modelEntry), stats };
  }

  async handleListDesktopFiles(): Promise<ToolResult> {
    try {
      return { success: true, result: await this.listFolder(this.service.getDesktopPath()) };
    } catch (error) {
      return failure(error, 'Failed to list desktop files');
    }
  }

  async handleListDownloadsFiles(): Promise<ToolResult> {
    try {
      return { success: true, result: await this.listFolder(this.service.getDownloadsPath()) };
    } catch (error) {
      return failure(error, 'Failed to get download directory');
    }
  }

  async handleListDirectory(args: { path: string }): Promise<ToolResult> {
    try {
      const entries = await this.service.listDirectory(args.path);
      return { success: true, result: { path: args.path, files: entries.map(modelEntry) } };
    } catch (error) {
      return failure(error, 'Failed to list directory');
    }
  }

  async handleReadLocalFile(args: { path: string }): Promise<ToolResult> {
    try {
      const content = await this.service.readFile(args.path);
      return { success: true, result: { path: args.path, content } };
    } catch (error) {
      return failure(error, 'Failed to read file');
    }
  }

  async handleWriteLocalFile(args: { path: string; content: string }): Promise<ToolResult> {
    try {
      await this.service.writeFile(args.path, args.content);
      return { success: true, result: { path: args.path, name: lastSegment(args.path), size: args.content.length } };
    } catch (error) {
      return failure(error, 'Failed to write file');
    }
  }

  async handleCreateLocalDirectory(args: { path: string }): Promise<ToolResult> {
    try {
      await this.service.createDirectory(args.path);
      return { success: true, result: { path: args.path, name: lastSegment(args.path) || args.path } };
    } catch (error) {
      return failure(error, 'Failed to create directory');
    }
  }

  async handleDeleteLocalFile(args: { path: string }): Promise<ToolResult> {
    try {
      await this.service.deleteFile(args.path);
      return { success: true, result: { path: args.path, name: lastSegment(args.path) || args.path, deleted: true } };
    } catch (error) {
      return failure(error, 'Failed to delete file');
    }
  }

  async handleDownloadFile(args: { url: string; save_path: string }): Promise<ToolResult> {
    try {
      const id = generateDownloadId();
      const fileName = lastSegment(args.save_path) || args.save_path;
      const task: DownloadTask = {
        id,
        url: args.url,
        fileName,
        savePath: args.save_path,
        total: 0,
        downloaded: 0,
        percentage: 0,
        status: 'downloading',
        startTime: Date.now(),
      };
      // The call lasts as long as the download; the host's events move the task meanwhile.
      const info = await this.trackDownload(task, () => this.service.downloadFileWithProgress(id, args.url, args.save_path));
      return { success: true, result: { url: args.url, save_path: args.save_path, info } };
    } catch (error) {
      return failure(error, 'Failed to download file');
    }
  }

  async handleUnzipFile(args: { zip_path: string; target_path: string }): Promise<ToolResult> {
    try {
      const files = await this.service.unzipFile(args.zip_path, args.target_path);
      return {
        success: true,
        result: {
          zip_path: args.zip_path,
          target_path: args.target_path,
          extracted_count: files.length,
          files: files.slice(0, 20),
        },
      };
    } catch (error) {
      return failure(error, 'Failed to unzip file');
    }
  }
}
