// TEMPORARY until frontend/data's createLogger lands.
export function createLogger(tag: string) {
  const line = (level: string, message: string) => `[${new Date().toISOString()}] [${level}] [${tag}] ${message}`;
  return {
    debug: (_m: string, ..._r: unknown[]) => undefined,
    info: (_m: string, ..._r: unknown[]) => undefined,
    warn: (m: string, ...r: unknown[]) => console.warn(line('WARN', m), ...r),
    error: (m: string, ...r: unknown[]) => console.error(line('ERROR', m), ...r),
  };
}
