// The object the host injects into the page: the only way from the page to the host.

export interface HostEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export interface CorvaneInternals {
  invoke(cmd: string, args?: object): Promise<unknown>;
  /** The same call with the text argument `name` carried as a request body (the real host only). */
  invokeBody?(cmd: string, args: Record<string, unknown>, name: string): Promise<unknown>;
  transformCallback(fn: (message: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
}

declare global {
  interface Window {
    __CORVANE_INTERNALS__?: CorvaneInternals;
  }
}

export const NO_HOST_ERROR = '宿主接口不可用';

export function getInternals(): CorvaneInternals | undefined {
  return typeof window === 'undefined' ? undefined : window.__CORVANE_INTERNALS__;
}

export function hasInternals(): boolean {
  return getInternals() !== undefined;
}
