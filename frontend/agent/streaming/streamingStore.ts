// Live text of replies being generated, keyed by the reply's message id. Memory only.
import { useCallback, useSyncExternalStore } from 'react';
import { nextFrame } from '../../data/utils/nextFrame';

export type StreamStatus = 'idle' | 'streaming' | 'completed' | 'error';

export interface StreamState {
  content: string;
  reasoning: string;
  modelId: string;
  status: StreamStatus;
  timestamp: number;
}

export interface StreamUpdate {
  content: string;
  reasoning: string;
  modelId: string;
  status?: StreamStatus;
}

type Listener = () => void;

const COMPLETED_TTL_MS = 300_000;
const ERROR_TTL_MS = 60_000;

const DEFAULT_STATE: StreamState = Object.freeze({
  content: '',
  reasoning: '',
  modelId: '',
  status: 'idle',
  timestamp: 0,
}) as StreamState;

class StreamingStoreImpl {
  private readonly entries = new Map<string, StreamState>();
  private readonly listeners = new Map<string, Set<Listener>>();
  private readonly snapshots = new Map<string, StreamState>();
  private readonly notifying = new Set<string>();

  readonly defaultState: StreamState = DEFAULT_STATE;

  startStream(messageId: string, modelId = ''): void {
    this.entries.set(messageId, {
      content: '',
      reasoning: '',
      modelId,
      status: 'streaming',
      timestamp: Date.now(),
    });
    this.notify(messageId);
  }

  updateContent(messageId: string, update: StreamUpdate): void {
    const entry = this.entries.get(messageId);
    if (entry) {
      entry.content = update.content;
      entry.reasoning = update.reasoning;
      entry.modelId = update.modelId;
      if (update.status) entry.status = update.status;
      entry.timestamp = Date.now();
    } else {
      this.entries.set(messageId, {
        content: update.content,
        reasoning: update.reasoning,
        modelId: update.modelId,
        status: update.status || 'streaming',
        timestamp: Date.now(),
      });
    }
    this.notify(messageId);
  }

  completeStream(messageId: string): void {
    const entry = this.entries.get(messageId);
    if (!entry) return;
    entry.status = 'completed';
    entry.timestamp = Date.now();
    this.notify(messageId);
    setTimeout(() => this.cleanup(messageId), COMPLETED_TTL_MS);
  }

  // The error text is not kept: the view falls back to the stored message.
  errorStream(messageId: string, _error: string): void {
    const entry = this.entries.get(messageId);
    if (!entry) return;
    entry.status = 'error';
    entry.timestamp = Date.now();
    this.notify(messageId);
    setTimeout(() => this.cleanup(messageId), ERROR_TTL_MS);
  }

  cleanup(messageId: string): void {
    this.entries.delete(messageId);
    this.listeners.delete(messageId);
    this.snapshots.delete(messageId);
  }

  subscribe(messageId: string, listener: Listener): () => void {
    let set = this.listeners.get(messageId);
    if (!set) {
      set = new Set();
      this.listeners.set(messageId, set);
    }
    set.add(listener);
    return () => {
      this.listeners.get(messageId)?.delete(listener);
    };
  }

  getStreamSnapshot(messageId: string): StreamState {
    const entry = this.entries.get(messageId);
    if (!entry) return DEFAULT_STATE;
    const cached = this.snapshots.get(messageId);
    if (cached && cached.content === entry.content && cached.reasoning === entry.reasoning && cached.status === entry.status) {
      return cached;
    }
    const snapshot: StreamState = { ...entry };
    this.snapshots.set(messageId, snapshot);
    return snapshot;
  }

  // Listeners run from a zero-delay timer, never inside a store operation; the set is
  // read when the timer fires so late subscribers are included. A fast stream updates far more
  // often than timers run: one timer per message stands for all updates until it fires.
  private notify(messageId: string): void {
    const set = this.listeners.get(messageId);
    if (!set || this.notifying.has(messageId)) return;
    this.notifying.add(messageId);
    setTimeout(() => {
      this.notifying.delete(messageId);
      for (const listener of Array.from(set)) {
        if (set.has(listener)) listener();
      }
    }, 0);
  }
}

export type StreamingStoreType = StreamingStoreImpl;

export const StreamingStore = new StreamingStoreImpl();

// A reply streaming fast sends far more chunks than the screen shows frames: the view takes
// the latest text once per frame at most. The end of a stream is taken at once: what is left to do
// for it is the reply's last work, and a frame's wait would only come before it.
function perFrame(listener: Listener, ended: () => boolean): { listener: Listener; cancel: () => void } {
  let cancel: (() => void) | undefined;
  return {
    listener: () => {
      if (ended()) {
        cancel?.();
        cancel = undefined;
        listener();
        return;
      }
      cancel ??= nextFrame(() => {
        cancel = undefined;
        listener();
      });
    },
    cancel: () => cancel?.(),
  };
}

export function useStreamingMessage(messageId: string): StreamState {
  const subscribe = useCallback(
    (listener: Listener) => {
      const framed = perFrame(listener, () => StreamingStore.getStreamSnapshot(messageId).status !== 'streaming');
      const unsubscribe = StreamingStore.subscribe(messageId, framed.listener);
      return () => {
        unsubscribe();
        framed.cancel();
      };
    },
    [messageId],
  );
  const getSnapshot = useCallback(() => StreamingStore.getStreamSnapshot(messageId), [messageId]);
  return useSyncExternalStore(subscribe, getSnapshot, getSnapshot);
}
