// A fake OpenAI-compatible chat-completions server for tests and benchmarks: loopback only.
// Answers are scripted per request and sent as server-sent events, split wherever the script
// says (mid-line, mid-character), optionally slowly.
import http from 'node:http';

const encoder = new TextEncoder();

/** One data line per event object, a blank line after each. */
export function sseText(events, { done = true, finalNewline = true } = {}) {
  let text = events.map((e) => `data: ${typeof e === 'string' ? e : JSON.stringify(e)}\n\n`).join('');
  if (done) text += 'data: [DONE]\n\n';
  if (!finalNewline) text = text.replace(/\n+$/, '');
  return text;
}

/** Cuts the UTF-8 bytes of a text into `count` pieces, ignoring line and character bounds. */
export function splitBytes(text, count) {
  const bytes = typeof text === 'string' ? encoder.encode(text) : text;
  const n = Math.max(1, Math.min(count, bytes.length || 1));
  const size = Math.ceil(bytes.length / n);
  const out = [];
  for (let i = 0; i < bytes.length; i += size) out.push(bytes.slice(i, i + size));
  return out.length ? out : [new Uint8Array()];
}

function pieces(text, count) {
  if (!text) return [];
  const n = Math.max(1, Math.min(count, text.length));
  const size = Math.ceil(text.length / n);
  const out = [];
  for (let i = 0; i < text.length; i += size) out.push(text.slice(i, i + size));
  return out;
}

/**
 * The events of one streamed answer: reasoning deltas, content deltas and tool-call deltas
 * whose arguments come in fragments.
 */
export function answerEvents({ content = '', reasoning = '', toolCalls = [], deltas = 4, id = 'chatcmpl-fake' } = {}) {
  const chunk = (delta, finish = null) => ({
    id,
    object: 'chat.completion.chunk',
    choices: [{ index: 0, delta, finish_reason: finish }],
  });
  const events = [chunk({ role: 'assistant', content: '' })];
  for (const p of pieces(reasoning, deltas)) events.push(chunk({ reasoning_content: p }));
  for (const p of pieces(content, deltas)) events.push(chunk({ content: p }));
  toolCalls.forEach((call, index) => {
    events.push(
      chunk({
        tool_calls: [{ index, id: call.id ?? `call_${index}`, type: 'function', function: { name: call.name, arguments: '' } }],
      }),
    );
    for (const frag of pieces(call.arguments ?? '', 3)) {
      events.push(chunk({ tool_calls: [{ index, function: { arguments: frag } }] }));
    }
  });
  events.push(chunk({}, toolCalls.length ? 'tool_calls' : 'stop'));
  return events;
}

/** A complete script for one answer, split into `chunks` byte pieces. */
export function answer(options = {}) {
  const { chunks = 7, delayMs = 0, done = true, finalNewline = true, ...rest } = options;
  return { status: 200, chunks: splitBytes(sseText(answerEvents(rest), { done, finalNewline }), chunks), delayMs };
}

export function errorReply(status, body) {
  return { status, body: typeof body === 'string' ? body : JSON.stringify(body) };
}

const CORS = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Methods': 'POST, OPTIONS',
  'Access-Control-Allow-Headers': 'authorization, content-type',
  'Access-Control-Max-Age': '600',
};

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * Starts the server on 127.0.0.1. Each POST takes the next queued script, else asks the
 * handler (request → script). Requests are recorded with their headers and parsed body.
 */
export async function startFakeProvider({ port = 0, handler } = {}) {
  const queue = [];
  const requests = [];
  const sockets = new Set();
  let currentHandler = handler ?? (() => answer({ content: 'fake reply' }));

  const server = http.createServer(async (req, res) => {
    if (req.method === 'OPTIONS') {
      res.writeHead(204, CORS);
      res.end();
      return;
    }
    const parts = [];
    for await (const part of req) parts.push(part);
    const raw = Buffer.concat(parts).toString('utf8');
    let body;
    try {
      body = JSON.parse(raw);
    } catch {
      body = null;
    }
    const record = { method: req.method, url: req.url, headers: req.headers, raw, body, aborted: false };
    requests.push(record);
    res.on('close', () => {
      if (!res.writableFinished) record.aborted = true;
    });
    let script;
    try {
      script = queue.length ? queue.shift() : await currentHandler(record);
    } catch (error) {
      script = errorReply(500, String(error));
    }
    if (typeof script === 'function') script = await script(record);
    if (script.body !== undefined && !script.chunks) {
      res.writeHead(script.status ?? 200, { 'Content-Type': 'application/json', ...CORS, ...(script.headers ?? {}) });
      res.end(script.body);
      return;
    }
    res.writeHead(script.status ?? 200, {
      'Content-Type': 'text/event-stream; charset=utf-8',
      'Cache-Control': 'no-cache',
      ...CORS,
      ...(script.headers ?? {}),
    });
    res.flushHeaders();
    for (const piece of script.chunks ?? []) {
      if (res.destroyed) return;
      if (script.delayMs) await sleep(script.delayMs);
      res.write(piece);
    }
    if (script.hang) return;
    res.end();
  });
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  const actualPort = server.address().port;
  return {
    port: actualPort,
    url: `http://127.0.0.1:${actualPort}`,
    requests,
    enqueue(...scripts) {
      queue.push(...scripts);
    },
    setHandler(fn) {
      currentHandler = fn;
    },
    async close() {
      for (const s of sockets) s.destroy();
      await new Promise((resolve) => server.close(() => resolve()));
    },
  };
}
