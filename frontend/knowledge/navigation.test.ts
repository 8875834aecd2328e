import { describe, expect, it, vi } from 'vitest';
import { useNavigationStore } from './navigationStore';
import { initResourceManager, resourceManager } from './ResourceManager';
import { startupSteps } from '../app/startup';

describe('navigation store', () => {
  it('enters a folder and steps out, running the back callback first when one is registered', () => {
    const store = useNavigationStore;
    expect(store.getState()).toMatchObject({
      currentView: 'chat',
      knowledgeFolder: { isInFolder: false, folderId: null, folderName: null },
    });
    store.getState().setCurrentView('knowledge');
    store.getState().enterKnowledgeFolder('f1', 'Specs');
    expect(store.getState().knowledgeFolder).toEqual({ isInFolder: true, folderId: 'f1', folderName: 'Specs' });
    store.getState().exitKnowledgeFolder();
    expect(store.getState().knowledgeFolder.isInFolder).toBe(false);

    const seen: unknown[] = [];
    store.getState().enterKnowledgeFolder('f2', 'Inner');
    store.getState().registerKnowledgeBackCallback(() => seen.push(store.getState().knowledgeFolder.folderId));
    store.getState().exitKnowledgeFolder();
    expect(seen).toEqual(['f2']);
    expect(store.getState().knowledgeFolder).toEqual({ isInFolder: false, folderId: null, folderName: null });
    store.getState().registerKnowledgeBackCallback(null);
    expect(store.getState().knowledgeBackCallback).toBeNull();
  });
});

describe('resource manager', () => {
  it('is the first start-up step and registers document then folder, the same again on a second run', () => {
    expect(startupSteps[0]).toBe(initResourceManager);
    vi.spyOn(console, 'info').mockImplementation(() => {});
    initResourceManager();
    expect(resourceManager.getRegisteredTypes()).toEqual(['document', 'folder']);
    const first = resourceManager.providers.get('document');
    initResourceManager();
    expect(resourceManager.getRegisteredTypes()).toEqual(['document', 'folder']);
    expect(resourceManager.providers.get('document')).not.toBe(first);
  });
});
