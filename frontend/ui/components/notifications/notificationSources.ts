// The centre's sources in the order of their buttons and rows.
import { missionSource } from '../../../missions/missionSource';
import { downloadSource } from './downloadSource';
import type { NotificationSource } from './notificationSource';

export const notificationSources: readonly NotificationSource[] = [downloadSource, missionSource];
