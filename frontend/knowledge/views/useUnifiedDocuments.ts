// State and operations of the knowledge page: the loaded items, the folder trail, and the item actions.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { handleError } from '../../data/errors/ErrorHandlingService';
import { createLogger } from '../../data/logging/logger';
import { documentExtension } from './documentTile';
import { documentEventManager } from '../DocumentEventManager';
import { documentFileService } from '../DocumentFileService';
import { documentFolderService } from '../DocumentFolderService';
import { KnowledgeService } from '../KnowledgeService';
import { useNavigationStore } from '../navigationStore';
import type { KnowledgeItem } from '../types';

const logger = createLogger('useUnifiedDocuments');

export interface FolderTrailEntry {
  id: string;
  title: string;
}

const report = (error: unknown, action: string) =>
  handleError(error, { showToast: false, logToConsole: true, context: { source: 'useUnifiedDocuments', action } });

const resourceType = (fileType: string) => (fileType === 'folder' ? 'folder' : 'document');

async function folderPathOf(item: KnowledgeItem): Promise<string | undefined> {
  if (!item.parentId) return undefined;
  return documentFolderService.buildFolderPath(item.parentId);
}

export function useUnifiedDocuments({ onDocumentsChanged }: { onDocumentsChanged?: () => void } = {}) {
  const [documents, setDocuments] = useState<KnowledgeItem[]>([]);
  const [loading, setLoading] = useState(true);
  const [folderPath, setFolderPath] = useState<FolderTrailEntry[]>([]);
  // The folder shown is always the innermost one entered.
  const currentFolderId = folderPath.length ? folderPath[folderPath.length - 1].id : null;
  const changed = useRef(onDocumentsChanged);
  // eslint-disable-next-line react-hooks/refs -- the subscription calls the latest callback without subscribing again
  changed.current = onDocumentsChanged;

  useEffect(() => {
    let live = true;
    KnowledgeService.listDocuments()
      .then((items) => {
        if (live) setDocuments(items);
      })
      .catch((error) => report(error, 'loadData'))
      .finally(() => {
        if (live) setLoading(false);
      });
    const unsubscribe = documentEventManager.subscribe(() => {
      KnowledgeService.listDocuments()
        .then((items) => {
          if (live) setDocuments(items);
        })
        .catch((error) => report(error, 'reloadDocuments'));
      changed.current?.();
    });
    return () => {
      live = false;
      unsubscribe();
    };
  }, []);

  const goBack = useCallback(() => {
    setFolderPath((trail) => (trail.length === 0 ? trail : trail.slice(0, -1)));
  }, []);

  const enterFolder = useCallback((item: KnowledgeItem) => {
    setFolderPath((trail) => [...trail, { id: item.id, title: item.title }]);
  }, []);

  useEffect(() => {
    const nav = useNavigationStore.getState();
    nav.registerKnowledgeBackCallback(goBack);
    return () => useNavigationStore.getState().registerKnowledgeBackCallback(null);
  }, [folderPath, goBack]);

  useEffect(() => {
    if (folderPath.length === 0 || !currentFolderId) return;
    const inner = folderPath[folderPath.length - 1];
    useNavigationStore.getState().enterKnowledgeFolder(inner.id, inner.title);
  }, [folderPath, currentFolderId]);

  const allItems = useMemo(
    () => documents.filter((d) => (currentFolderId ? d.parentId === currentFolderId : !d.parentId)),
    [documents, currentFolderId],
  );

  const deleteItem = useCallback(async (id: string, fileType: string) => {
    try {
      await KnowledgeService.deleteResource({ id, type: resourceType(fileType) });
    } catch (error) {
      report(error, 'deleteItem');
      throw error;
    }
  }, []);

  const renameItem = useCallback(async (id: string, title: string, fileType: string) => {
    try {
      await KnowledgeService.renameResource({ id, type: resourceType(fileType), new_name: title });
    } catch (error) {
      report(error, 'renameItem');
      throw error;
    }
  }, []);

  const openItem = useCallback(
    async (item: KnowledgeItem) => {
      if (item.fileType === 'folder') {
        enterFolder(item);
        return;
      }
      try {
        await documentFileService.openDocument(item.id, documentExtension(item.fileType), await folderPathOf(item));
      } catch (error) {
        report(error, 'openItem');
        throw error;
      }
    },
    [enterFolder],
  );

  const downloadItem = useCallback(async (item: KnowledgeItem) => {
    const isFolder = item.fileType === 'folder';
    try {
      const parent = await folderPathOf(item);
      if (isFolder) {
        const copy = await documentFileService.downloadFolder(item.id, item.title, parent);
        logger.info(`Folder downloaded to: ${copy}`);
      } else {
        const current = await documentFolderService.getDocument(item.id);
        await documentFileService.downloadDocument(item.id, current?.content ?? '', item.title, documentExtension(item.fileType));
      }
    } catch (error) {
      report(error, isFolder ? 'downloadFolder' : 'downloadItem');
      throw error;
    }
  }, []);

  return { allItems, loading, currentFolderId, folderPath, enterFolder, goBack, deleteItem, renameItem, openItem, downloadItem };
}
