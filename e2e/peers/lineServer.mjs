// The framing of a scripted MCP server: one JSON message per line in, replies written as lines out.
import { createInterface } from 'node:readline';

/** Calls `handle` with each message read; a value it returns is written back as one line. */
export function serveLines(handle) {
  createInterface({ input: process.stdin }).on('line', (line) => {
    let msg;
    try {
      msg = JSON.parse(line);
    } catch {
      return;
    }
    const reply = handle(msg);
    if (reply !== undefined) process.stdout.write(`${JSON.stringify(reply)}\n`);
  });
}
