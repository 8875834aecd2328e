// The registered chat models as the model table keeps them.

export interface ModelRecord {
  id: string;
  name: string;
  provider: string;
  modelName: string;
  apiKey: string;
  baseUrl: string;
  logo: string;
  createdAt: Date | string;
  userId?: string;
  [field: string]: unknown;
}

export interface AddModelInput {
  provider: string;
  modelName: string;
  apiKey: string;
  baseUrl: string;
}
