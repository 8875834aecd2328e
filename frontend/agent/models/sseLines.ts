// Splits a server-sent-event byte stream into the payloads of its "data: " lines.

/**
 * Feeds decoded text in, gets complete data payloads out. A line cut by a chunk
 * boundary is kept until its line feed arrives (or the stream ends).
 */
export class SSELineSplitter {
  private pending = '';

  push(text: string): string[] {
    const combined = this.pending + text;
    const lines = combined.split('\n');
    this.pending = lines.pop() ?? '';
    const payloads: string[] = [];
    for (const line of lines) {
      const payload = dataPayload(line);
      if (payload !== null) payloads.push(payload);
    }
    return payloads;
  }

  /** The stream ended: a last line without line feed still counts. */
  flush(): string[] {
    const rest = this.pending;
    this.pending = '';
    if (!rest.trim()) return [];
    const payload = dataPayload(rest);
    return payload === null ? [] : [payload];
  }
}

/** The trimmed payload of a data line, or null for anything else (and for "[DONE]"). */
export function dataPayload(line: string): string | null {
  if (!line.trim()) return null;
  if (!line.startsWith('data: ')) return null;
  const payload = line.slice(6).trim();
  if (payload === '[DONE]') return null;
  return payload;
}

/** Parses a payload as JSON; an unparsable payload is skipped. */
export function parsePayload(payload: string): unknown {
  try {
    return JSON.parse(payload);
  } catch {
    return undefined;
  }
}
