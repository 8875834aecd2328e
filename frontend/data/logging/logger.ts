// The front-end's one console logger and the factory of tagged loggers over it.

export type LogLevel = 'debug' | 'info' | 'warn' | 'error';

const RANKS: Record<LogLevel, number> = { debug: 0, info: 1, warn: 2, error: 3 };

export interface LoggerConfig {
  level: LogLevel;
  enabled: boolean;
}

export class Logger {
  config: LoggerConfig = { level: 'info', enabled: true };

  constructor() {
    this.setLevel('warn');
  }

  setLevel(level: LogLevel): void {
    this.config.level = level;
  }

  setEnabled(enabled: boolean): void {
    this.config.enabled = enabled;
  }

  shouldLog(level: LogLevel): boolean {
    if (!this.config.enabled) return false;
    const wanted = RANKS[level];
    const threshold = RANKS[this.config.level];
    if (wanted === undefined || threshold === undefined) return false;
    return wanted >= threshold;
  }

  formatMessage(level: LogLevel, message: string): string {
    return `[${new Date().toISOString()}] [${level.toUpperCase()}] ${message}`;
  }

  debug(message: string, ...args: unknown[]): void {
    if (this.shouldLog('debug')) console.debug(this.formatMessage('debug', message), ...args);
  }

  info(message: string, ...args: unknown[]): void {
    if (this.shouldLog('info')) console.info(this.formatMessage('info', message), ...args);
  }

  warn(message: string, ...args: unknown[]): void {
    if (this.shouldLog('warn')) console.warn(this.formatMessage('warn', message), ...args);
  }

  error(message: string, ...args: unknown[]): void {
    if (this.shouldLog('error')) console.error(this.formatMessage('error', message), ...args);
  }
}

export const logger = new Logger();

export interface TaggedLogger {
  debug(message: unknown, ...args: unknown[]): void;
  info(message: unknown, ...args: unknown[]): void;
  warn(message: unknown, ...args: unknown[]): void;
  error(message: unknown, ...args: unknown[]): void;
}

export function createLogger(tag: string): TaggedLogger {
  const line = (message: unknown) => `[${tag}] ${String(message)}`;
  return {
    debug: (message, ...args) => logger.debug(line(message), ...args),
    info: (message, ...args) => logger.info(line(message), ...args),
    warn: (message, ...args) => logger.warn(line(message), ...args),
    error: (message, ...args) => logger.error(line(message), ...args),
  };
}
