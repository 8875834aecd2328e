// Typed application errors and the conversion of any caught value into one.

export const ErrorType = {
  NETWORK: 'NETWORK',
  AUTHENTICATION: 'AUTHENTICATION',
  AUTHORIZATION: 'AUTHORIZATION',
  VALIDATION: 'VALIDATION',
  BUSINESS: 'BUSINESS',
  SYSTEM: 'SYSTEM',
  UNKNOWN: 'UNKNOWN',
} as const;
export type ErrorType = (typeof ErrorType)[keyof typeof ErrorType];

export const ErrorSeverity = {
  LOW: 'LOW',
  MEDIUM: 'MEDIUM',
  HIGH: 'HIGH',
  CRITICAL: 'CRITICAL',
} as const;
export type ErrorSeverity = (typeof ErrorSeverity)[keyof typeof ErrorSeverity];

export const USER_MESSAGES: Record<ErrorType, string> = {
  NETWORK: 'Network connection failed, please check your connection',
  AUTHENTICATION: 'Session expired, please login again',
  AUTHORIZATION: 'You do not have permission to perform this action',
  VALIDATION: 'Invalid input, please check and try again',
  BUSINESS: 'Operation failed, please try again later',
  SYSTEM: 'System error, please try again later',
  UNKNOWN: 'An unknown error occurred, please try again later',
};

export const UNKNOWN_ERROR_MESSAGE = 'An unknown error occurred';

export type ErrorContext = Record<string, unknown>;

export interface ErrorInfo {
  type: ErrorType;
  severity: ErrorSeverity;
  code: string;
  message: string;
  details?: unknown;
  stack: string;
  timestamp: Date;
  context?: ErrorContext;
}

export interface AppErrorOptions {
  code?: string;
  details?: unknown;
  context?: ErrorContext;
  cause?: unknown;
}

export class AppError extends Error {
  type: ErrorType;
  severity: ErrorSeverity;
  code: string;
  details?: unknown;
  context?: ErrorContext;
  timestamp: Date;
  declare cause?: unknown;

  constructor(
    message: string,
    type: ErrorType = ErrorType.UNKNOWN,
    severity: ErrorSeverity = ErrorSeverity.MEDIUM,
    options: AppErrorOptions = {},
  ) {
    super(message);
    this.name = 'AppError';
    this.type = type;
    this.severity = severity;
    this.code = options.code ?? 'UNKNOWN';
    this.details = options.details;
    this.context = options.context;
    this.timestamp = new Date();
    if ('cause' in options) this.cause = options.cause;
  }

  getUserMessage(): string {
    return USER_MESSAGES[this.type] ?? this.message;
  }

  toErrorInfo(): ErrorInfo {
    return {
      type: this.type,
      severity: this.severity,
      code: this.code,
      message: this.message,
      details: this.details,
      stack: this.stack ?? '',
      timestamp: this.timestamp,
      context: this.context,
    };
  }

  isRecoverable(): boolean {
    return this.severity !== ErrorSeverity.CRITICAL && this.type !== ErrorType.AUTHENTICATION;
  }
}

export class NetworkError extends AppError {
  constructor(message: string, options: AppErrorOptions = {}) {
    super(message, ErrorType.NETWORK, ErrorSeverity.HIGH, { ...options, code: options.code ?? 'NETWORK_ERROR' });
    this.name = 'NetworkError';
  }

  static fromResponse(response: { status: number; statusText: string; url: string }, context: ErrorContext = {}): NetworkError {
    return new NetworkError(`Network request failed: ${response.status} ${response.statusText}`, {
      code: `HTTP_${response.status}`,
      context: { url: response.url, status: response.status, ...context },
    });
  }

  static timeout(url?: string): NetworkError {
    return new NetworkError('Request timeout, please try again later', {
      code: 'NETWORK_TIMEOUT',
      context: url !== undefined ? { url } : undefined,
    });
  }

  static offline(): NetworkError {
    return new NetworkError('Network disconnected, please check your connection', { code: 'NETWORK_OFFLINE' });
  }
}

export class AuthError extends AppError {
  constructor(message: string, options: AppErrorOptions = {}) {
    super(message, ErrorType.AUTHENTICATION, ErrorSeverity.HIGH, { ...options, code: options.code ?? 'AUTH_ERROR' });
    this.name = 'AuthError';
  }

  static unauthorized(context?: ErrorContext): AuthError {
    return new AuthError('Session expired, please login again', { code: 'AUTH_UNAUTHORIZED', context });
  }

  static forbidden(resource?: string): AuthError {
    return new AuthError('You do not have permission to perform this action', {
      code: 'AUTH_FORBIDDEN',
      context: resource !== undefined ? { resource } : undefined,
    });
  }

  static notLoggedIn(): AuthError {
    return new AuthError('User not logged in', { code: 'AUTH_NOT_LOGGED_IN' });
  }
}

export function isAppError(value: unknown): value is AppError {
  return value instanceof AppError;
}

export function toAppError(value: unknown): AppError {
  if (isAppError(value)) return value;
  if (value instanceof Error) {
    const lowered = value.message.toLowerCase();
    if (lowered.includes('fetch') || lowered.includes('network')) {
      return new NetworkError(value.message, { cause: value });
    }
    if (lowered.includes('401') || lowered.includes('unauthorized')) return AuthError.unauthorized();
    if (lowered.includes('403') || lowered.includes('forbidden')) return AuthError.forbidden();
    if (lowered.includes('timeout')) return NetworkError.timeout();
    return new AppError(value.message, ErrorType.UNKNOWN, ErrorSeverity.MEDIUM, { cause: value });
  }
  if (typeof value === 'string') return new AppError(value, ErrorType.UNKNOWN, ErrorSeverity.MEDIUM);
  return new AppError(UNKNOWN_ERROR_MESSAGE, ErrorType.UNKNOWN, ErrorSeverity.MEDIUM);
}
