// Seed data for a start: a device and models at a fake provider, the first one selected.
import { readFileSync } from 'node:fs';

/** `models` as [id, name] pairs; answers the files for startProgram's `files` option. */
export function seedModels(device, providerUrl, key, models) {
  const now = new Date().toISOString();
  const record = ([id, name]) => ({ id, name, provider: 'DeepSeek', modelName: name, apiKey: key, baseUrl: providerUrl, logo: '/deepseek.png', createdAt: now, userId: device });
  const dir = `corvane/user_${device}/models`;
  return {
    'corvane/device_id.json': JSON.stringify({ deviceId: device, createdAt: Date.now() }),
    [`${dir}/models.json`]: JSON.stringify(models.map(record)),
    [`${dir}/selected_model_id.json`]: models[0][0],
  };
}

/** A JSON file's value, or undefined while it is missing or half written. */
export function readJson(file) {
  try {
    return JSON.parse(readFileSync(file, 'utf8'));
  } catch {
    return undefined;
  }
}
