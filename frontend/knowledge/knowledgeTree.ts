// The folder tree as the index describes it, the one queue every structural change of the
// knowledge base runs through, and the identifiers of new items.
import { KeyQueue } from '../data/storage/keyQueue';
import { sanitizeFileName } from '../data/utils/ids';
import { FOLDER_NOT_FOUND, isFolder, type KnowledgeItem } from './types';

type TreeItem = Pick<KnowledgeItem, 'id' | 'fileType' | 'parentId'>;

/** Ids of the enclosing folders from the top down, ending with the folder itself; "" when it names no folder. */
export function folderPathIn(items: readonly TreeItem[], folderId: string | null | undefined): string {
  const ids: string[] = [];
  const seen = new Set<string>();
  let current = folderId ?? undefined;
  while (current && !seen.has(current)) {
    seen.add(current);
    const folder = items.find((i) => i.id === current && isFolder(i));
    if (!folder) break;
    ids.unshift(folder.id);
    current = folder.parentId;
  }
  return ids.join('/');
}

/** The directory of a folder below the device directory: knowledge/<folder path of its parent>/<id>. */
export function folderDirectory(items: readonly TreeItem[], parentId: string | null | undefined, id: string): string {
  const parentPath = folderPathIn(items, parentId);
  return parentPath ? `knowledge/${parentPath}/${id}` : `knowledge/${id}`;
}

/** Refuses a parent that is given but names no folder. */
export function assertParentFolder(items: readonly TreeItem[], parentId: string | undefined): void {
  if (parentId !== undefined && !items.some((i) => i.id === parentId && isFolder(i))) {
    throw new Error(FOLDER_NOT_FOUND);
  }
}

/** True when `candidate` is the folder `folderId` or lies somewhere below it. */
export function isSelfOrInside(items: readonly TreeItem[], candidate: string | undefined, folderId: string): boolean {
  const seen = new Set<string>();
  let current = candidate;
  while (current && !seen.has(current)) {
    if (current === folderId) return true;
    seen.add(current);
    current = items.find((i) => i.id === current && isFolder(i))?.parentId;
  }
  return false;
}

/** Every item below a folder (not the folder itself), found through `parentId`. */
export function descendantsOf(items: readonly TreeItem[], folderId: string): Set<string> {
  const found = new Set<string>();
  const pending = [folderId];
  const children = new Map<string, string[]>();
  for (const item of items) {
    if (item.parentId === undefined) continue;
    const list = children.get(item.parentId);
    if (list) list.push(item.id);
    else children.set(item.parentId, [item.id]);
  }
  while (pending.length > 0) {
    for (const child of children.get(pending.pop()!) ?? []) {
      if (found.has(child) || child === folderId) continue;
      found.add(child);
      pending.push(child);
    }
  }
  return found;
}

const queue = new KeyQueue();

/** Runs one structural change of the knowledge base after every earlier one has settled. */
export function runKnowledgeChange<T>(task: () => Promise<T>): Promise<T> {
  return queue.run('knowledge', task);
}

const lastMsByName = new Map<string, number>();

/**
 * `<milliseconds>_<sanitised title>`, moved on by a millisecond while that id is taken in the
 * index or was handed out earlier, so two items made in one millisecond never share an id.
 */
export function generateKnowledgeId(strippedTitle: string, items: readonly { id: string }[]): string {
  const name = sanitizeFileName(strippedTitle);
  const taken = new Set(items.map((i) => i.id));
  let ms = Date.now();
  const last = lastMsByName.get(name);
  if (last !== undefined && ms <= last) ms = last + 1;
  while (taken.has(`${ms}_${name}`)) ms++;
  lastMsByName.set(name, ms);
  return `${ms}_${name}`;
}
