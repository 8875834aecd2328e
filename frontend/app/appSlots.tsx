// Places in the window that neighbouring subsystems fill; each becomes one import when it lands.
import { NotificationCenterView } from '../ui/components/notifications/NotificationCenter';
import { loadedOnFirstUse } from '../ui/loadedOnFirstUse';
import { notificationSources } from './notificationSources';

const UnifiedKnowledgeManager = loadedOnFirstUse(
  async () => (await import('../knowledge/views/UnifiedKnowledgeManager')).UnifiedKnowledgeManager,
);

/** The title bar's notification centre (downloads and missions). */
export function NotificationCenterSlot() {
  return <NotificationCenterView sources={notificationSources} />;
}

/** The knowledge page. */
export function KnowledgePageSlot({ onDocumentsChanged }: { onDocumentsChanged: () => void }) {
  return <UnifiedKnowledgeManager onDocumentsChanged={onDocumentsChanged} />;
}
