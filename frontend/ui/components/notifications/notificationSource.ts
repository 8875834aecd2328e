// What the notification centre lists: each kind of background work is one source with its own button and rows.
import type { ComponentType, ReactNode } from 'react';
import { listen, type UnlistenFn } from '../../../bridge';

export interface NotificationSource {
  /** Stable name of the source (its button's test id is `notification-button-<key>`). */
  key: string;
  /** Starts what feeds the source (host events, a first fetch); called once when the centre mounts. Gives its stop. */
  start(): () => void;
  /** Hook: whether the source has rows to show now. */
  useHasRows(): boolean;
  /** The title-bar button shown while the source has rows. */
  button: { icon: ReactNode; title?: string };
  /** The source's rows in the dropdown; `onClose` closes the dropdown. */
  Rows: ComponentType<{ onClose(): void }>;
}

export interface Subscriptions {
  /** Settles once every subscription is set up (or has failed). */
  ready: Promise<void>;
  /** Ends every subscription; one still being set up ends as soon as it is. */
  stop(): void;
}

/** Subscribes to host events by name; the handlers get the events' payloads, each typed by its handler. */
export function listenAll(handlers: Record<string, (payload: never) => void>): Subscriptions {
  let stopped = false;
  const ends: UnlistenFn[] = [];
  const pending = Object.entries(handlers).map(([event, handler]) =>
    listen(event, (e) => handler(e.payload as never)).then(
      (end) => {
        if (stopped) end();
        else ends.push(end);
      },
      (err) => console.error(`[NotificationCenter] Listen to ${event} failed:`, err),
    ),
  );
  return {
    ready: Promise.all(pending).then(() => undefined),
    stop() {
      stopped = true;
      for (const end of ends.splice(0)) end();
    },
  };
}
