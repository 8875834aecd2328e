// The page's one start-up object and its one-time steps, run in this order.
// A subsystem that needs a start-up step adds its one line to the list.
import { AppInitializer, type StartupStep } from '../data/app/AppInitializer';
import { initResourceManager } from '../knowledge/ResourceManager';
import { initializeTriggers } from '../missions/TriggerInitializer';

export const startupSteps: StartupStep[] = [initResourceManager, initializeTriggers];

export const appInitializer = new AppInitializer(startupSteps);
