import { existsSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { getModelTileLogo } from './tileLogo';

const publicDir = path.resolve(__dirname, '../../public');

describe('getModelTileLogo', () => {
  it.each([
    ['OpenAI', '/openai.png'],
    ['Gemini', '/gemini.png'],
    ['claude', '/claude.png'],
    ['Kimi', '/kimi.png'],
    ['DeepSeek', '/deepseek.png'],
    ['GLM', '/glm.png'],
    ['MiniMax', '/minimax.png'],
    ['qwen', '/qwen.png'],
    ['', '/model-logo.png'], // a model added with an empty form
    ['SomeOtherProvider', '/model-logo.png'],
  ])('provider %j shows %s, a picture the page ships', (provider, logo) => {
    expect(getModelTileLogo({ provider })).toBe(logo);
    expect(existsSync(path.join(publicDir, logo))).toBe(true);
  });

  it('a record without a provider shows the neutral picture', () => {
    expect(getModelTileLogo({})).toBe('/model-logo.png');
  });
});
