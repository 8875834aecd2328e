// Places in the window that neighbouring subsystems fill; each becomes one import when it lands.
import { UnifiedKnowledgeManager } from '../knowledge/views/UnifiedKnowledgeManager';
import { NotificationCenterView } from '../ui/components/notifications/NotificationCenter';
import { notificationSources } from './notificationSources';

/** The title bar's notification centre (downloads and missions). */
export function NotificationCenterSlot() {
  return <NotificationCenterView sources={notificationSources} />;
}

/** The knowledge page. */
export function KnowledgePageSlot({ onDocumentsChanged }: { onDocumentsChanged: () => void }) {
  return <UnifiedKnowledgeManager onDocumentsChanged={onDocumentsChanged} />;
}
