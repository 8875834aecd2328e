// Places in the window that neighbouring subsystems fill; each becomes one import when it lands.
import { useNavigationStore } from '../knowledge/navigationStore';
import { NotificationCenter } from './components/notifications/NotificationCenter';
import { loadedOnFirstUse } from './loadedOnFirstUse';

const UnifiedKnowledgeManager = loadedOnFirstUse(
  async () => (await import('../knowledge/views/UnifiedKnowledgeManager')).UnifiedKnowledgeManager,
);

/** The title bar's notification centre (downloads and missions). */
export function NotificationCenterSlot() {
  return <NotificationCenter />;
}

/** The knowledge page. */
export function KnowledgePageSlot({ onDocumentsChanged }: { onDocumentsChanged: () => void }) {
  return <UnifiedKnowledgeManager onDocumentsChanged={onDocumentsChanged} />;
}

/** Records which page is shown for the navigation store. */
export function recordCurrentView(view: 'chat' | 'models' | 'knowledge'): void {
  useNavigationStore.getState().setCurrentView(view);
}
