// Splits a server-sent-event byte stream into the payloads of its "data:" lines.

/** Longest line kept while its end has not come: an event holds one answer's piece, far less. */
export const MAX_LINE_CHARS = 8_000_000;
export const LINE_TOO_LONG_ERROR = `Model stream line exceeded ${MAX_LINE_CHARS} characters`;

/**
 * Feeds decoded text in, gets complete data payloads out. A line cut by a chunk
 * boundary is kept until its line feed arrives (or the stream ends).
 */
export class SSELineSplitter {
  private pending = '';
  /** Whether any data line (the provider's [DONE] included) went by. */
  sawDataLine = false;

  /** With `keepDone`, "[DONE]" payloads are handed out too. */
  constructor(private readonly keepDone = false) {}

  push(text: string): string[] {
    // A line that comes in many pieces is only searched for its end in each new piece: searching
    // all of it again for every piece would cost the square of its length.
    let lines: string[] = [];
    if (text.includes('\n')) {
      lines = (this.pending + text).split('\n');
      this.pending = lines.pop() ?? '';
    } else {
      this.pending += text;
    }
    if (this.pending.length > MAX_LINE_CHARS) throw new Error(LINE_TOO_LONG_ERROR);
    const payloads: string[] = [];
    for (const line of lines) this.take(line, payloads);
    return payloads;
  }

  /** The stream ended: a last line without line feed still counts. */
  flush(): string[] {
    const rest = this.pending;
    this.pending = '';
    const payloads: string[] = [];
    if (rest.trim()) this.take(rest, payloads);
    return payloads;
  }

  private take(line: string, out: string[]): void {
    // The field name ends at the colon; one space after it is optional, as the event-stream format has it.
    if (!line.trim() || !line.startsWith('data:')) return;
    this.sawDataLine = true;
    const payload = line.slice(5).trim();
    if (payload !== '[DONE]' || this.keepDone) out.push(payload);
  }
}

/** Parses a payload as JSON; an unparsable payload is skipped. */
export function parsePayload(payload: string): unknown {
  try {
    return JSON.parse(payload);
  } catch {
    return undefined;
  }
}
