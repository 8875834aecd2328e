// The front-end's one access to the mission commands and the one listener of fired missions.
import { invoke, listen, type UnlistenFn } from '../bridge';
import { createLogger } from '../data/logging/logger';
import { storageProvider } from '../data/storage/HostStorageProvider';
import type { Mission, MissionRequest } from './types';

const logger = createLogger('TriggerService');

export type MissionHandler = (mission: Mission) => Promise<void>;

/** Optional members without a value are left out, so the host sees them as absent. */
function withOptional(args: Record<string, unknown>, optional: Record<string, unknown>): Record<string, unknown> {
  for (const [key, value] of Object.entries(optional)) if (value !== undefined && value !== null) args[key] = value;
  return args;
}

export class TriggerService {
  private static instance: TriggerService | undefined;

  initialized = false;
  private unlisten: UnlistenFn | null = null;
  private onMissionTrigger: MissionHandler | null = null;

  static getInstance(): TriggerService {
    if (!TriggerService.instance) TriggerService.instance = new TriggerService();
    return TriggerService.instance;
  }

  async initialize(handler: MissionHandler): Promise<void> {
    if (this.initialized) {
      logger.warn('[TriggerService] Already initialized');
      return;
    }
    this.onMissionTrigger = handler;
    this.unlisten = await listen<Mission>('mission-trigger', (event) => {
      logger.info('[TriggerService] Mission triggered:', event.payload?.name);
      void this.handleMissionTrigger(event.payload);
    });
    this.initialized = true;
    logger.info('[TriggerService] Initialized');
  }

  private async handleMissionTrigger(mission: Mission): Promise<void> {
    const handler = this.onMissionTrigger;
    if (!handler) {
      logger.warn('[TriggerService] No handler registered for mission trigger');
      return;
    }
    try {
      await handler(mission);
    } catch (error) {
      logger.error('[TriggerService] Mission handler error:', error);
    }
  }

  async createMission(request: MissionRequest): Promise<Mission> {
    const deviceId = await storageProvider.getDeviceId();
    const mission = await invoke<Mission>(
      'create_mission',
      withOptional(
        {
          deviceId,
          name: request.name,
          description: request.description ? request.description : request.name,
          conversationId: request.conversation_id,
          triggerType: request.trigger_type,
          prompt: request.prompt,
        },
        { cron: request.cron, intervalSecs: request.interval_secs, modelId: request.model_id },
      ),
    );
    logger.info('[TriggerService] Mission created:', mission?.id);
    return mission;
  }

  listMissions(): Promise<Mission[]> {
    return invoke<Mission[]>('list_missions');
  }

  getMission(id: string): Promise<Mission | null> {
    return invoke<Mission | null>('get_mission', { id });
  }

  async deleteMission(id: string): Promise<void> {
    const deviceId = await storageProvider.getDeviceId();
    await invoke('delete_mission', { id, deviceId });
    logger.info('[TriggerService] Mission deleted:', id);
  }

  destroy(): void {
    if (this.unlisten) {
      this.unlisten();
      this.unlisten = null;
    }
    this.initialized = false;
    logger.info('[TriggerService] Destroyed');
  }
}

export const triggerService = TriggerService.getInstance();
