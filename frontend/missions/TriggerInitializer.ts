// The start-up step that connects fired missions to the agent, and their handler.
import { invoke } from '../bridge';
import { useChatStore } from '../data/chat/chatStore';
import { createLogger } from '../data/logging/logger';
import { storageProvider } from '../data/storage/HostStorageProvider';
import { triggerService } from './TriggerService';
import type { Mission } from './types';

const logger = createLogger('TriggerInitializer');

let initialized = false;
/** Missions whose firing waits for the conversations; a mission is held once, not per firing. */
const held = new Set<string>();

/** Resolves once the conversations have been loaded; at once when they already are. */
function whenConversationsLoaded(): Promise<void> {
  if (useChatStore.getState().conversationsLoaded) return Promise.resolve();
  return new Promise((resolve) => {
    const stop = useChatStore.subscribe((state) => {
      if (!state.conversationsLoaded) return;
      stop();
      resolve();
    });
  });
}

/**
 * Listens before the host loads the device's missions, so the overdue ones it fires while it
 * answers init_scheduler are caught; their runs wait until the conversations are loaded.
 */
export async function initializeTriggers(): Promise<void> {
  if (initialized) {
    logger.warn('[TriggerInitializer] Already initialized');
    return;
  }
  const deviceId = await storageProvider.getDeviceId();
  await triggerService.initialize(onMissionTriggered);
  try {
    await invoke('init_scheduler', { deviceId });
  } catch (error) {
    // Not ready: the next attempt starts listening again from scratch.
    triggerService.destroy();
    throw error;
  }
  initialized = true;
  logger.info('[TriggerInitializer] Trigger service initialized');
}

export async function onMissionTriggered(mission: Mission): Promise<void> {
  logger.info(`[TriggerInitializer] Mission triggered: ${mission.name}`);
  if (!useChatStore.getState().conversationsLoaded) {
    if (held.has(mission.id)) return;
    held.add(mission.id);
    try {
      await whenConversationsLoaded();
    } finally {
      held.delete(mission.id);
    }
  }
  // The runner brings the whole agent engine: its code arrives with the first fired mission, not at start-up.
  const { missionExecutionService } = await import('./MissionExecutionService');
  await missionExecutionService.executeMission(mission);
}

/** Forgets the once-flag (tests). */
export function resetTriggerInitializer(): void {
  initialized = false;
}
