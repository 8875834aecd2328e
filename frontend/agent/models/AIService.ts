// Builds and sends one chat-completion request; hands back the open response.
import { createLogger } from '../../data/logging/logger';
import { isKeySafeAddress, maskSecret } from './secrets';
import type { ChatCompletionMessage, CompletionOptions, CustomModelConfig } from './types';

const logger = createLogger('AIService');

export function buildCompletionUrl(baseUrl: string, endpoint?: string): string {
  const base = baseUrl.endsWith('/') ? baseUrl.slice(0, -1) : baseUrl;
  return base + (endpoint || '/chat/completions');
}

/** Member order matters to some providers: model, messages, stream, extras, tools. */
export function buildCompletionBody(messages: ChatCompletionMessage[], config: CustomModelConfig, options: CompletionOptions): string {
  const body: Record<string, unknown> = {
    model: config.modelName,
    messages,
    stream: options.stream ?? true,
  };
  for (const [key, value] of Object.entries(config.extraBody ?? {})) body[key] = value;
  if (options.tools && options.tools.length > 0) {
    body.tools = options.tools;
    body.tool_choice = 'auto';
  }
  return JSON.stringify(body);
}

export class AIServiceImpl {
  async completeWithCustomModel(
    messages: ChatCompletionMessage[],
    config: CustomModelConfig,
    options: CompletionOptions = {},
  ): Promise<Response> {
    const url = buildCompletionUrl(config.baseUrl, config.endpoint);
    try {
      if (!isKeySafeAddress(url)) {
        throw new Error(`Refusing to send the API key to an insecure address: ${safeOrigin(url)}`);
      }
      const response = await fetch(url, {
        method: 'POST',
        headers: {
          'Content-Type': 'application/json',
          Authorization: `Bearer ${config.apiKey}`,
        },
        body: buildCompletionBody(messages, config, options),
        signal: options.signal,
        // A redirect could carry the conversation to an address the user never chose (and past the key rule).
        redirect: 'manual',
      });
      const refusal = redirectRefusal(response, url);
      if (refusal) throw new Error(maskSecret(refusal, config.apiKey));
      if (response.status < 200 || response.status > 299) {
        const raw = await response.text().catch(() => '');
        const text = maskSecret(raw, config.apiKey);
        logger.error(`[AIService] API error response: ${text}`);
        throw new Error(`API request failed: ${response.status} - ${text}`);
      }
      return response;
    } catch (error) {
      logger.error('Custom model call failed:', describe(error), {
        model: config.modelName,
        baseUrl: config.baseUrl,
      });
      throw error;
    }
  }
}

const REDIRECT_STATUSES = new Set([301, 302, 303, 307, 308]);

/**
 * The error for a redirect answer, or null. The web view shows the redirect's own status and Location;
 * a browser that hides them (an opaque redirect, status 0) gets the text without them.
 */
export function redirectRefusal(response: Response, requested: string): string | null {
  if (response.type === 'opaqueredirect') {
    return 'API request failed: redirect - the provider redirected the request to an undisclosed address; redirects are not followed';
  }
  if (!REDIRECT_STATUSES.has(response.status)) return null;
  const location = response.headers.get('Location');
  let target = 'no address';
  if (location) {
    try {
      target = new URL(location, requested).href;
    } catch {
      target = location;
    }
  }
  return `API request failed: ${response.status} - redirect to ${target} not followed`;
}

function safeOrigin(url: string): string {
  try {
    return new URL(url).origin;
  } catch {
    return 'invalid address';
  }
}

function describe(error: unknown): string {
  return error instanceof Error ? `${error.name}: ${error.message}` : String(error);
}

export const AIService = new AIServiceImpl();
