// Thin wrapper of the host's local file, download and archive commands; rejections pass through unchanged.
import { invoke } from '../../bridge/invoke';

/** One entry of the host's list_directory answer. */
export interface FileEntry {
  name: string;
  path: string;
  is_file: boolean;
  is_dir: boolean;
  size: number;
  modified: number | null;
}

export class LocalFileSystemService {
  getDesktopPath(): Promise<string> {
    return invoke<string>('get_desktop_path');
  }

  getDownloadsPath(): Promise<string> {
    return invoke<string>('get_downloads_path');
  }

  listDirectory(path: string): Promise<FileEntry[]> {
    return invoke<FileEntry[]>('list_directory', { path });
  }

  readFile(path: string): Promise<string> {
    return invoke<string>('read_local_file', { path });
  }

  async writeFile(path: string, content: string): Promise<void> {
    await invoke('write_local_file', { path, content });
  }

  async createDirectory(path: string): Promise<void> {
    await invoke('create_local_directory', { path });
  }

  async deleteFile(path: string): Promise<void> {
    await invoke('delete_local_file', { path });
  }

  downloadFile(url: string, savePath: string): Promise<string> {
    return invoke<string>('download_file', { url, savePath });
  }

  downloadFileWithProgress(id: string, url: string, savePath: string): Promise<string> {
    return invoke<string>('download_file_with_progress', { id, url, savePath });
  }

  unzipFile(zipPath: string, targetPath: string): Promise<string[]> {
    return invoke<string[]>('unzip_file', { zipPath, targetPath });
  }
}

export const localFileSystemService = new LocalFileSystemService();

/** "dl_<milliseconds>_<up to 7 base-36 characters>". */
export function generateDownloadId(): string {
  return `dl_${Date.now()}_${Math.random().toString(36).slice(2, 9)}`;
}

const SIZE_UNITS = ['B', 'KB', 'MB', 'GB'];

/** "0 B", "1.5 KB", "1024 KB", "5120 GB": powers of 1024, at most two decimals, never beyond GB. */
export function formatFileSize(bytes: number): string {
  if (bytes === 0) return '0 B';
  const index = Math.min(Math.floor(Math.log(bytes) / Math.log(1024)), SIZE_UNITS.length - 1);
  const value = Math.round((bytes / 1024 ** index) * 100) / 100;
  return `${value} ${SIZE_UNITS[index]}`;
}
