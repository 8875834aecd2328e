// Classifies caught errors, keeps a short in-memory history and writes them to the console.
import { createLogger } from '../logging/logger';
import {
  AppError,
  ErrorSeverity,
  ErrorType,
  UNKNOWN_ERROR_MESSAGE,
  USER_MESSAGES,
  isAppError,
  toAppError,
  type ErrorContext,
  type ErrorInfo,
} from './AppError';

const log = createLogger('ErrorHandlingService');

export interface HandleErrorOptions {
  showToast?: boolean;
  logToConsole?: boolean;
  reportToServer?: boolean;
  customHandler?: (info: ErrorInfo) => void;
  userMessage?: string;
  context?: ErrorContext;
}

function isOffline(): boolean {
  return typeof navigator !== 'undefined' && navigator.onLine === false;
}

export class ErrorHandlingService {
  private static instance: ErrorHandlingService | undefined;
  private errorHistory: ErrorInfo[] = [];
  private readonly maxHistorySize = 50;

  static getInstance(): ErrorHandlingService {
    if (!ErrorHandlingService.instance) ErrorHandlingService.instance = new ErrorHandlingService();
    return ErrorHandlingService.instance;
  }

  classifyError(error: unknown): ErrorInfo {
    if (isAppError(error)) return error.toErrorInfo();
    const info: ErrorInfo = {
      type: ErrorType.UNKNOWN,
      severity: ErrorSeverity.MEDIUM,
      code: 'UNKNOWN',
      message: UNKNOWN_ERROR_MESSAGE,
      details: undefined,
      stack: '',
      timestamp: new Date(),
      context: undefined,
    };
    if (!(error instanceof Error)) return info;
    const message = error.message;
    info.message = message;
    info.stack = error.stack ?? '';
    info.details = error.name;
    const set = (type: ErrorType, severity: ErrorSeverity, code: string) => {
      info.type = type;
      info.severity = severity;
      info.code = code;
    };
    const has = (...words: string[]) => words.some((w) => message.includes(w));
    if (isOffline()) set(ErrorType.NETWORK, ErrorSeverity.HIGH, 'NETWORK_OFFLINE');
    else if (has('fetch', 'network')) set(ErrorType.NETWORK, ErrorSeverity.HIGH, 'NETWORK_REQUEST_FAILED');
    else if (has('401', 'Unauthorized')) set(ErrorType.AUTHENTICATION, ErrorSeverity.HIGH, 'AUTH_UNAUTHORIZED');
    else if (has('403', 'Forbidden')) set(ErrorType.AUTHORIZATION, ErrorSeverity.HIGH, 'AUTH_FORBIDDEN');
    else if (has('validation', 'Validation')) set(ErrorType.VALIDATION, ErrorSeverity.LOW, 'VALIDATION_ERROR');
    else if (has('business', 'Business')) set(ErrorType.BUSINESS, ErrorSeverity.MEDIUM, 'BUSINESS_ERROR');
    else if (has('timeout', 'Timeout')) set(ErrorType.NETWORK, ErrorSeverity.HIGH, 'NETWORK_TIMEOUT');
    return info;
  }

  getUserMessage(info: ErrorInfo): string {
    const text = USER_MESSAGES[info.type];
    if (text !== undefined) return text;
    return info.message || 'An error occurred, please try again later';
  }

  handle(error: unknown, options: HandleErrorOptions = {}): ErrorInfo {
    const { showToast = false, logToConsole = true, reportToServer = false, customHandler, userMessage, context } = options;
    let subject = error;
    if (context && !isAppError(subject)) subject = toAppError(subject);
    if (context && subject instanceof AppError) {
      subject.context = { ...(subject.context ?? {}), ...context };
    }
    const info = this.classifyError(subject);
    this.addToHistory(info);
    customHandler?.(info);
    if (logToConsole) {
      log.error(`[${info.type}] ${info.code}: ${info.message}`, { stack: info.stack, context: info.context });
    }
    if (showToast) log.warn('User notification:', userMessage ?? this.getUserMessage(info));
    if (reportToServer) this.reportToServer(info);
    return info;
  }

  addToHistory(info: ErrorInfo): void {
    this.errorHistory.unshift(info);
    if (this.errorHistory.length > this.maxHistorySize) {
      this.errorHistory = this.errorHistory.slice(0, this.maxHistorySize);
    }
  }

  getErrorHistory(): ErrorInfo[] {
    return [...this.errorHistory];
  }

  clearHistory(): void {
    this.errorHistory = [];
  }

  reportToServer(info: ErrorInfo): void {
    log.info('[ErrorHandlingService] Error reporting disabled (open source version)', {
      type: info.type,
      code: info.code,
      message: info.message,
    });
  }

  getRecentErrors(count = 10): ErrorInfo[] {
    return this.errorHistory.slice(0, count);
  }

  getErrorsByType(type: ErrorType): ErrorInfo[] {
    return this.errorHistory.filter((e) => e.type === type);
  }

  getErrorsBySeverity(severity: ErrorSeverity): ErrorInfo[] {
    return this.errorHistory.filter((e) => e.severity === severity);
  }

  hasRecentCriticalErrors(minutes = 5): boolean {
    const since = Date.now() - minutes * 60_000;
    return this.errorHistory.some((e) => e.severity === ErrorSeverity.CRITICAL && e.timestamp.getTime() > since);
  }

  getStatistics(): { total: number; byType: Record<string, number>; bySeverity: Record<string, number> } {
    const byType: Record<string, number> = {};
    const bySeverity: Record<string, number> = {};
    for (const e of this.errorHistory) {
      byType[e.type] = (byType[e.type] ?? 0) + 1;
      bySeverity[e.severity] = (bySeverity[e.severity] ?? 0) + 1;
    }
    return { total: this.errorHistory.length, byType, bySeverity };
  }
}

export const errorHandlingService = ErrorHandlingService.getInstance();

export function handleError(error: unknown, options: HandleErrorOptions = {}): ErrorInfo {
  return errorHandlingService.handle(error, options);
}
