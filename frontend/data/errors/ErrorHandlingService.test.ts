import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppError, AuthError, NetworkError, isAppError, toAppError } from './AppError';
import { ErrorHandlingService, errorHandlingService, handleError } from './ErrorHandlingService';

const ctx = { source: 'Test', action: 'run' };

afterEach(() => errorHandlingService.clearHistory());

function quiet() {
  return {
    error: vi.spyOn(console, 'error').mockImplementation(() => {}),
    warn: vi.spyOn(console, 'warn').mockImplementation(() => {}),
  };
}

describe('classification', () => {
  const cases: Array<[string, unknown, boolean, Partial<{ type: string; code: string; message: string }>]> = [
    ['host text with context', '读取文件失败: x', true, { type: 'UNKNOWN', code: 'UNKNOWN', message: '读取文件失败: x' }],
    ['host text without context', '读取文件失败: x', false, { type: 'UNKNOWN', code: 'UNKNOWN', message: 'An unknown error occurred' }],
    ['fetch with context', new TypeError('Failed to fetch'), true, { type: 'NETWORK', code: 'NETWORK_ERROR', message: 'Failed to fetch' }],
    ['fetch without context', new TypeError('Failed to fetch'), false, { type: 'NETWORK', code: 'NETWORK_REQUEST_FAILED' }],
    [
      '401 with context',
      new Error('HTTP 401'),
      true,
      { type: 'AUTHENTICATION', code: 'AUTH_UNAUTHORIZED', message: 'Session expired, please login again' },
    ],
    ['403 with context', new Error('got 403'), true, { type: 'AUTHENTICATION', code: 'AUTH_FORBIDDEN' }],
    ['403 without context', new Error('got 403'), false, { type: 'AUTHORIZATION', code: 'AUTH_FORBIDDEN' }],
    ['network before 401', new Error('network said 401'), false, { type: 'NETWORK', code: 'NETWORK_REQUEST_FAILED' }],
    ['network before 401 (context)', new Error('network said 401'), true, { type: 'NETWORK', code: 'NETWORK_ERROR' }],
    ['Network + timeout without context', new Error('Network timeout'), false, { type: 'NETWORK', code: 'NETWORK_TIMEOUT' }],
    ['Network + timeout with context', new Error('Network timeout'), true, { type: 'NETWORK', code: 'NETWORK_ERROR' }],
    ['validation', new Error('Validation failed'), false, { type: 'VALIDATION', code: 'VALIDATION_ERROR' }],
    ['business', new Error('business rule'), false, { type: 'BUSINESS', code: 'BUSINESS_ERROR' }],
    ['a record', { what: 1 }, false, { type: 'UNKNOWN', code: 'UNKNOWN', message: 'An unknown error occurred' }],
  ];
  it.each(cases)('%s', (_name, error, withContext, expected) => {
    quiet();
    const info = handleError(error, withContext ? { context: ctx } : {});
    expect(info).toMatchObject(expected);
    if (withContext) expect(info.context).toMatchObject(ctx);
    else if (!(error instanceof Error)) expect(info).toMatchObject({ stack: '', context: undefined, details: undefined });
  });

  it('reports every plain error as offline while the web view is offline, unless a context is given', () => {
    quiet();
    const online = vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    expect(handleError(new Error('x')).code).toBe('NETWORK_OFFLINE');
    expect(handleError(new Error('x'), { context: ctx }).code).toBe('UNKNOWN');
    online.mockRestore();
  });

  it('keeps AppErrors and their subclasses, and merges a given context over theirs', () => {
    quiet();
    const err = NetworkError.fromResponse({ status: 502, statusText: 'Bad Gateway', url: 'u' }, { a: 1 });
    expect(isAppError(err)).toBe(true);
    expect(toAppError(err)).toBe(err);
    const info = handleError(err, { context: { a: 2, source: 'S' } });
    expect(info).toMatchObject({ code: 'HTTP_502', message: 'Network request failed: 502 Bad Gateway' });
    expect(info.context).toEqual({ url: 'u', status: 502, a: 2, source: 'S' });
    expect(AuthError.forbidden().context).toBeUndefined();
    expect(AuthError.forbidden('doc').context).toEqual({ resource: 'doc' });
    expect(new AppError('m').isRecoverable()).toBe(true);
    expect(AuthError.notLoggedIn().isRecoverable()).toBe(false);
  });
});

describe('handle', () => {
  it('logs one error line with stack and context, and a notification only on request', () => {
    const { error, warn } = quiet();
    handleError(new Error('Failed to fetch'), { context: ctx });
    expect(error).toHaveBeenCalledTimes(1);
    expect(error.mock.calls[0][0]).toMatch(/\[ERROR\] \[ErrorHandlingService\] \[NETWORK\] NETWORK_ERROR: Failed to fetch$/);
    expect(error.mock.calls[0][1]).toEqual({ stack: expect.any(String), context: ctx });
    expect(warn).not.toHaveBeenCalled();
    handleError('x', { showToast: true, userMessage: '保存失败' });
    handleError('x', { showToast: true });
    expect(warn.mock.calls.map((c) => c.slice(1))).toEqual([['保存失败'], ['An unknown error occurred, please try again later']]);
  });

  it('records silently when logging is off, and keeps the newest 50', () => {
    const { error, warn } = quiet();
    const service = new ErrorHandlingService();
    for (let i = 0; i < 51; i++) service.handle(new Error(`e${i}`), { logToConsole: false });
    expect(error).not.toHaveBeenCalled();
    expect(warn).not.toHaveBeenCalled();
    const history = service.getErrorHistory();
    expect(history).toHaveLength(50);
    expect(history[0].message).toBe('e50');
    expect(history.at(-1)!.message).toBe('e1');
    expect(service.getStatistics()).toMatchObject({ total: 50, byType: { UNKNOWN: 50 } });
  });

  it('stops after the entry is recorded when the custom handler throws', () => {
    const { error } = quiet();
    const service = new ErrorHandlingService();
    const boom = new Error('handler');
    expect(() =>
      service.handle('x', {
        customHandler: () => {
          throw boom;
        },
      }),
    ).toThrow(boom);
    expect(service.getErrorHistory()).toHaveLength(1);
    expect(error).not.toHaveBeenCalled();
  });
});
