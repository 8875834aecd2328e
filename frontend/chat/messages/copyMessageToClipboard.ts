import { handleError } from '../../data/errors/ErrorHandlingService';
import { createLogger } from '../../data/logging/logger';

const log = createLogger('MessageActions');

export async function copyMessageToClipboard(message: { content?: string }): Promise<void> {
  try {
    await navigator.clipboard.writeText(message.content ?? '');
    log.info('Message copied to clipboard');
  } catch (error) {
    handleError(error, { logToConsole: true, context: { source: 'MessageActions', action: 'copyMessageToClipboard' } });
    throw error;
  }
}
