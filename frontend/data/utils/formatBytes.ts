// Byte counts as people read them: powers of 1024, at most two decimals, never beyond GB.
const UNITS = ['B', 'KB', 'MB', 'GB'];

export function formatBytes(bytes: number): string {
  if (bytes === 0) return '0 B';
  const index = Math.min(Math.floor(Math.log(bytes) / Math.log(1024)), UNITS.length - 1);
  return `${parseFloat((bytes / Math.pow(1024, index)).toFixed(2))} ${UNITS[index]}`;
}
