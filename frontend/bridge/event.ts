// Subscribes to host events; resolves with a function that ends the subscription.
import { getInternals, NO_HOST_ERROR, type HostEvent } from './internals';
import { invoke } from './invoke';

export type UnlistenFn = () => void;

export async function listen<T>(event: string, handler: (e: HostEvent<T>) => void): Promise<UnlistenFn> {
  const internals = getInternals();
  if (!internals) throw NO_HOST_ERROR;
  const callbackId = internals.transformCallback((message) => handler(message as HostEvent<T>));
  let eventId: number;
  try {
    eventId = await invoke<number>('plugin:event|listen', {
      event,
      target: { kind: 'Any' },
      handler: callbackId,
    });
  } catch (err) {
    internals.unregisterCallback(callbackId);
    throw err;
  }
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    internals.unregisterCallback(callbackId);
    invoke('plugin:event|unlisten', { event, eventId }).catch(() => {
      // the page may be going away; the host drops the listener with the page
    });
  };
}
