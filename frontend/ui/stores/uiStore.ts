// View flags shared by the window's components: the sidebar and which main page is shown.
import { create } from 'zustand';
import { devtools } from 'zustand/middleware';

export interface UIState {
  sidebarExpanded: boolean;
  isAIManagerActive: boolean;
  isKnowledgeBaseActive: boolean;
  toggleSidebar(): void;
  toggleAIManager(): void;
  toggleKnowledgeBase(): void;
}

export const useUIStore = create<UIState>()(
  devtools(
    (set) => ({
      sidebarExpanded: true,
      isAIManagerActive: false,
      isKnowledgeBaseActive: false,
      toggleSidebar: () => set((s) => ({ sidebarExpanded: !s.sidebarExpanded })),
      toggleAIManager: () => set((s) => ({ isAIManagerActive: !s.isAIManagerActive, isKnowledgeBaseActive: false })),
      toggleKnowledgeBase: () => set((s) => ({ isKnowledgeBaseActive: !s.isKnowledgeBaseActive, isAIManagerActive: false })),
    }),
    { name: 'UIStore' },
  ),
);
