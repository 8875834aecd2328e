import { describe, expect, it, vi } from 'vitest';
import { Logger, createLogger, logger } from './logger';

const LINE = /^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\] \[WARN\] \[App\] x$/;

describe('logger', () => {
  it('writes warn and error lines in the tagged format and nothing below warn', () => {
    const debug = vi.spyOn(console, 'debug').mockImplementation(() => {});
    const info = vi.spyOn(console, 'info').mockImplementation(() => {});
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const log = createLogger('App');
    log.debug('d');
    log.info('i');
    log.warn('x');
    const cause = new Error('boom');
    log.error('failed', cause, { id: 1 });
    expect(debug).not.toHaveBeenCalled();
    expect(info).not.toHaveBeenCalled();
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0]).toHaveLength(1);
    expect(warn.mock.calls[0][0]).toMatch(LINE);
    expect(error.mock.calls[0][0]).toMatch(/\] \[ERROR\] \[App\] failed$/);
    expect(error.mock.calls[0][1]).toBe(cause);
    expect(error.mock.calls[0][2]).toEqual({ id: 1 });
  });

  it('writes nothing when disabled, and refuses unknown level names', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const own = new Logger();
    expect(own.config.level).toBe('warn');
    own.setEnabled(false);
    own.error('hidden');
    expect(error).not.toHaveBeenCalled();
    own.setEnabled(true);
    expect(own.shouldLog('loud' as never)).toBe(false);
    own.setLevel('verbose' as never);
    expect(own.shouldLog('error')).toBe(false);
    expect(logger.shouldLog('warn')).toBe(true);
  });
});
