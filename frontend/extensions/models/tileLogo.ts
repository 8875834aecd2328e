// The picture on a model tile: the provider's own where the page has one, else the neutral model picture.
import { getModelLogo } from '../../data/models/modelDisplay';
import type { ModelRecord } from '../../data/models/types';

// Providers whose picture the page has but the stored logo table does not name.
const OWN_PICTURES: Record<string, string> = {
  openai: '/openai.png',
  gemini: '/gemini.png',
  claude: '/claude.png',
};

export function getModelTileLogo(record: Partial<Pick<ModelRecord, 'id' | 'provider' | 'modelName'>>): string {
  return OWN_PICTURES[(record.provider ?? '').toLowerCase()] ?? getModelLogo(record);
}
