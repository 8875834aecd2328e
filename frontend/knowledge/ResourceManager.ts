// A registry of resource providers by resource type, filled at start-up.
import { createLogger } from '../data/logging/logger';

export const ResourceType = {
  DOCUMENT: 'document',
  TASK: 'task',
  FOLDER: 'folder',
  IMAGE: 'image',
  VIDEO: 'video',
  PDF: 'pdf',
} as const;

export type ResourceTypeValue = (typeof ResourceType)[keyof typeof ResourceType];

export interface ResourceProvider {
  readonly resourceType: ResourceTypeValue;
}

const log = createLogger('ResourceManager');

export class ResourceManager {
  readonly providers = new Map<ResourceTypeValue, ResourceProvider>();

  registerProvider(provider: ResourceProvider): void {
    // Map.set keeps a replaced type in its first place.
    this.providers.set(provider.resourceType, provider);
    log.info(`Registered Provider: ${provider.resourceType}`);
  }

  getRegisteredTypes(): ResourceTypeValue[] {
    return [...this.providers.keys()];
  }
}

/** The knowledge base's documents. */
export class DocumentProvider implements ResourceProvider {
  readonly resourceType = ResourceType.DOCUMENT;
}

/** The knowledge base's folders. */
export class FolderProvider implements ResourceProvider {
  readonly resourceType = ResourceType.FOLDER;
}

export const resourceManager = new ResourceManager();

const initLog = createLogger('Init');

export function initResourceManager(): void {
  initLog.info('Initializing ResourceManager...');
  resourceManager.registerProvider(new DocumentProvider());
  resourceManager.registerProvider(new FolderProvider());
  initLog.info('ResourceManager initialization complete');
  initLog.info('Registered Providers:', resourceManager.getRegisteredTypes());
}
