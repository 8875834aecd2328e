// Fixed error reporters of the model storage, the message storage and the start-up object.
import { handleError } from './ErrorHandlingService';

function reporter(source: string) {
  return (error: unknown, action: string) => handleError(error, { showToast: false, logToConsole: true, context: { source, action } });
}

export const errorHandlers = {
  models: { storageLoadFailed: reporter('ModelStorage') },
  chat: { messageStorageFailed: reporter('MessageStorage') },
  application: { initializationFailed: reporter('InitializationService') },
};
