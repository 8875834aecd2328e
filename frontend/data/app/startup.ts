// The page's one start-up object and its one-time steps, run in this order.
// A subsystem that needs a start-up step adds its one line to the list.
import { AppInitializer, type StartupStep } from './AppInitializer';

export const startupSteps: StartupStep[] = [];

export const appInitializer = new AppInitializer(startupSteps);
