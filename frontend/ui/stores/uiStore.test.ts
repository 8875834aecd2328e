import { beforeEach, describe, expect, it } from 'vitest';
import { useUIStore } from './uiStore';

const initial = useUIStore.getState();
const ui = () => useUIStore.getState();

beforeEach(() => useUIStore.setState(initial, true));

describe('useUIStore', () => {
  it('shows at most one main page and returns to the chat when the shown page is toggled', () => {
    ui().toggleAIManager();
    ui().toggleKnowledgeBase();
    expect([ui().isAIManagerActive, ui().isKnowledgeBaseActive]).toEqual([false, true]);
    ui().toggleKnowledgeBase();
    expect([ui().isAIManagerActive, ui().isKnowledgeBaseActive]).toEqual([false, false]);
  });

  it('folds the sidebar without changing the page', () => {
    ui().toggleAIManager();
    ui().toggleSidebar();
    expect(ui()).toMatchObject({ sidebarExpanded: false, isAIManagerActive: true, isKnowledgeBaseActive: false });
  });
});
