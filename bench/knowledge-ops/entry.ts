// Bench-only bundle: the real knowledge services, handed to a script in the page of the real
// program, with counters on the storage calls they make (the host's own object is frozen).
import { KnowledgeService } from '../../frontend/knowledge/KnowledgeService';
import { documentFolderService } from '../../frontend/knowledge/DocumentFolderService';
import { knowledgeFileSystemRepository } from '../../frontend/knowledge/KnowledgeFileSystemRepository';
import { storageProvider } from '../../frontend/data/storage/HostStorageProvider';
import { invoke } from '../../frontend/bridge';

const counts: Record<string, number> = {};

function count(target: object, method: string, label: string): void {
  const t = target as Record<string, (...args: unknown[]) => unknown>;
  const original = t[method].bind(target);
  t[method] = (...args: unknown[]) => {
    counts[label] = (counts[label] ?? 0) + 1;
    return original(...args);
  };
}

count(storageProvider, 'readTable', 'tableReads');
count(storageProvider, 'writeTable', 'tableWrites');
count(storageProvider, 'saveRaw', 'rawWrites');
count(storageProvider, 'loadRawStrict', 'rawReads');
count(storageProvider, 'deleteRaw', 'rawDeletes');
count(knowledgeFileSystemRepository, 'deleteFolder', 'deleteFolder');
count(knowledgeFileSystemRepository, 'createFolder', 'createFolder');

(window as unknown as { __corvaneBench: unknown }).__corvaneBench = {
  KnowledgeService,
  documentFolderService,
  invoke,
  counts,
};
