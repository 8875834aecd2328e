export { invoke } from './invoke';
export { listen, type UnlistenFn } from './event';
export { getCurrentWindow, type AppWindow } from './window';
export { hasInternals, type HostEvent, type CorvaneInternals } from './internals';
