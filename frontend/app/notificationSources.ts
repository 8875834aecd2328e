// The centre's sources in the order of their buttons and rows.
import { createMissionSource } from '../missions/missionSource';
import { downloadSource } from '../knowledge/downloads/downloadSource';
import type { NotificationSource } from '../ui/components/notifications/notificationSource';
import { recordCurrentView } from './currentView';

export const notificationSources: readonly NotificationSource[] = [downloadSource, createMissionSource(() => recordCurrentView('chat'))];
