// Keeps the texts of successive rounds of one reply apart, so Markdown that starts a round
// (a heading, a list) is read as Markdown instead of running into the previous round's last line.

/** The orchestrator's own line written before every round after the first; readers of the
 *  run's output that do not know it pass it over like any other orchestrator object. */
export const ROUND_START_LINE = `data: ${JSON.stringify({ type: 'orchestrator', event: 'round_start' })}\n\n`;

export function isRoundStart(data: { type?: unknown; event?: unknown }): boolean {
  return data.type === 'orchestrator' && data.event === 'round_start';
}

/** Line feeds in the whitespace at one end of `text` (blank lines may hold spaces). */
function newlinesAtEdge(text: string, atEnd: boolean): number {
  let count = 0;
  for (let k = 0; k < text.length; k++) {
    const ch = text[atEnd ? text.length - 1 - k : k];
    if (ch === '\n') count++;
    else if (ch !== ' ' && ch !== '\t' && ch !== '\r') break;
  }
  return count;
}

/** What goes between the text so far and the first text of the next round: enough line feeds
 *  for one blank line, none when either side already brings it. */
export function roundSeparator(before: string, next: string): string {
  if (!before) return '';
  const have = newlinesAtEdge(before, true) + newlinesAtEdge(next, false);
  return have >= 2 ? '' : '\n'.repeat(2 - have);
}
