// The one text cut of the memory stores.
export const TRUNCATION_SUFFIX = '\n...[Truncated]';

export function truncateContent(text: string, limit: number): string {
  return text.length <= limit ? text : text.slice(0, limit) + TRUNCATION_SUFFIX;
}
