// The centre's sources in the order of their buttons and rows.
import { missionSource } from '../missions/missionSource';
import { downloadSource } from '../knowledge/downloads/downloadSource';
import type { NotificationSource } from '../ui/components/notifications/notificationSource';

export const notificationSources: readonly NotificationSource[] = [downloadSource, missionSource];
