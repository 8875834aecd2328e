// Which main view is current and which knowledge folder the knowledge page shows.
import { create } from 'zustand';
import { devtools } from 'zustand/middleware';

export type MainView = 'chat' | 'models' | 'knowledge';

export interface KnowledgeFolderState {
  isInFolder: boolean;
  folderId: string | null;
  folderName: string | null;
}

export interface NavigationState {
  currentView: MainView;
  knowledgeFolder: KnowledgeFolderState;
  knowledgeBackCallback: (() => void) | null;
  setCurrentView(view: MainView): void;
  enterKnowledgeFolder(folderId: string, folderName: string): void;
  exitKnowledgeFolder(): void;
  registerKnowledgeBackCallback(callback: (() => void) | null | undefined): void;
}

const OUTSIDE_FOLDER: KnowledgeFolderState = { isInFolder: false, folderId: null, folderName: null };

export const useNavigationStore = create<NavigationState>()(
  devtools(
    (set, get) => ({
      currentView: 'chat',
      knowledgeFolder: OUTSIDE_FOLDER,
      knowledgeBackCallback: null,
      setCurrentView: (view) => set({ currentView: view }),
      enterKnowledgeFolder: (folderId, folderName) => set({ knowledgeFolder: { isInFolder: true, folderId, folderName } }),
      exitKnowledgeFolder: () => {
        get().knowledgeBackCallback?.();
        set({ knowledgeFolder: OUTSIDE_FOLDER });
      },
      registerKnowledgeBackCallback: (callback) => set({ knowledgeBackCallback: callback ?? null }),
    }),
    { name: 'NavigationStore' },
  ),
);
