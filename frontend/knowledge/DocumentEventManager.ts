// Tells the knowledge page that the knowledge base has changed.
import { createLogger } from '../data/logging/logger';

const log = createLogger('DocumentEventManager');

export type DocumentChangeCallback = () => void;

export class DocumentEventManager {
  readonly subscribers = new Set<DocumentChangeCallback>();

  subscribe(callback: DocumentChangeCallback): () => void {
    this.subscribers.add(callback);
    return () => {
      this.subscribers.delete(callback);
    };
  }

  notify(): void {
    log.debug('Document change event triggered');
    for (const callback of [...this.subscribers]) {
      // A failing listener must not turn the completed change into a failure.
      try {
        callback();
      } catch (err) {
        log.error('Document change subscriber failed:', err);
      }
    }
  }
}

export const documentEventManager = new DocumentEventManager();
