// @vitest-environment node
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { MAX_ANSWER_CHARS, ModelCaller } from './ModelCaller';
import { MAX_LINE_CHARS } from './sseLines';
import { buildCompletionUrl, redirectRefusal } from './AIService';
import { INCOMPLETE_MODEL_ERROR } from './AIOrchestrationService';
import { answer, answerEvents, errorReply, sseText, splitBytes, startFakeProvider, type FakeProvider } from '../testing/fakeProvider.mjs';
import type { ToolDefinition } from '../tools/types';

const KEY = 'sk-test-SECRET-1234567890';
let fake: FakeProvider;

beforeAll(async () => {
  fake = await startFakeProvider();
});
afterAll(async () => {
  await fake.close();
});

const model = (over: Record<string, unknown> = {}) => ({
  id: 'model_1',
  name: 'Main',
  provider: 'DeepSeek',
  modelName: 'deepseek-chat',
  apiKey: KEY,
  baseUrl: fake.url,
  ...over,
});

function streamOf(chunks: Array<string | Uint8Array>): ReadableStream<Uint8Array> {
  const enc = new TextEncoder();
  return new ReadableStream({
    start(c) {
      for (const x of chunks) c.enqueue(typeof x === 'string' ? enc.encode(x) : x);
      c.close();
    },
  });
}

const tool: ToolDefinition = {
  type: 'function',
  function: { name: 'call_model', description: 'd', parameters: { type: 'object', properties: {} } },
};

describe('request on the wire', () => {
  it('posts compact JSON in member order with the bearer key', async () => {
    fake.enqueue(answer({ content: 'hi' }));
    const messages = [{ role: 'user' as const, content: '你好' }];
    const result = await ModelCaller.call({ model: model({ provider: 'minimax', baseUrl: fake.url + '/' }), messages, tools: [tool] });
    expect(result).toEqual({ content: 'hi', reasoningContent: '' });
    const req = fake.requests.at(-1)!;
    expect(req.method).toBe('POST');
    expect(req.url).toBe('/chatcompletion_v2');
    expect(req.headers['content-type']).toBe('application/json');
    expect(req.headers.authorization).toBe(`Bearer ${KEY}`);
    expect(req.raw).toBe(
      JSON.stringify({ model: 'deepseek-chat', messages, stream: true, reasoning_split: true, tools: [tool], tool_choice: 'auto' }),
    );
  });

  it.each([
    ['unknown provider, empty tool list', { provider: 'Acme' }, [], '/chat/completions', ['model', 'messages', 'stream']],
    ['deepseek in any case', { provider: 'dEePsEeK' }, undefined, '/chat/completions', ['model', 'messages', 'stream']],
    ['gemini reaches the compatible path', { provider: 'Gemini' }, undefined, '/openai/chat/completions', ['model', 'messages', 'stream']],
    [
      'empty modelName sends the name',
      { modelName: '', name: 'my-model' },
      undefined,
      '/chat/completions',
      ['model', 'messages', 'stream'],
    ],
  ])('%s', async (_label, over, tools, path, keys) => {
    fake.enqueue(answer({ content: 'x' }));
    await ModelCaller.call({
      model: model(over),
      messages: [{ role: 'user', content: 'q' }],
      tools: tools as ToolDefinition[] | undefined,
    });
    const req = fake.requests.at(-1)!;
    expect(req.url).toBe(path);
    expect(Object.keys(req.body)).toEqual(keys);
    if ((over as any).name === 'my-model') expect(req.body.model).toBe('my-model');
  });

  it('cuts exactly one trailing slash', () => {
    expect(buildCompletionUrl('https://h/v1/')).toBe('https://h/v1/chat/completions');
    expect(buildCompletionUrl('https://h/v1//', '/x')).toBe('https://h/v1//x');
  });

  it('refuses incomplete models and insecure addresses before any request', async () => {
    const spy = vi.spyOn(globalThis, 'fetch');
    const messages = [{ role: 'user' as const, content: 'q' }];
    await expect(ModelCaller.call({ model: model({ apiKey: '' }), messages })).rejects.toThrow(INCOMPLETE_MODEL_ERROR);
    for (const baseUrl of ['http://example.com/v1', 'http://10.0.0.1:8080', 'ftp://127.0.0.1']) {
      const err = await ModelCaller.call({ model: model({ baseUrl }), messages }).catch((e: Error) => e);
      expect(err).toBeInstanceOf(Error);
      expect(String(err)).not.toContain(KEY);
    }
    expect(spy).not.toHaveBeenCalled();
    spy.mockRestore();
  });
});

describe('error answers', () => {
  it('turns a non-2xx status into a capped error with the key masked, logging no key', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    fake.enqueue(errorReply(401, `{"error":"bad key ${KEY}"}` + 'x'.repeat(5000)));
    const err = (await ModelCaller.call({ model: model(), messages: [{ role: 'user', content: 'q' }] }).catch((e) => e)) as Error;
    expect(err.message.startsWith('API request failed: 401 - {"error":"bad key ***"}')).toBe(true);
    expect(err.message.length).toBeLessThan(2100);
    const logged = JSON.stringify(errors.mock.calls.map((c) => c.map(String)));
    expect(logged).toContain('[AIService] API error response:');
    expect(logged).not.toContain(KEY);
    errors.mockRestore();
  });

  it.each([
    ['a JSON document', { status: 200, body: '{"id":"x","choices":[{"message":{"content":"hi"}}]}' }],
    ['an empty body', { status: 200, body: '' }],
  ])('a 2xx answer without data lines (%s) is an error', async (_l, script) => {
    fake.enqueue(script);
    await expect(ModelCaller.call({ model: model(), messages: [{ role: 'user', content: 'q' }] })).rejects.toThrow(
      /Model response contained no data/,
    );
  });

  it('fails on a redirect, naming its status and target, and sends nothing to the target', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const elsewhere = await startFakeProvider();
    try {
      const target = `${elsewhere.url}/v1/chat/completions`;
      fake.enqueue({ status: 307, body: '', headers: { Location: target } });
      const err = (await ModelCaller.call({ model: model(), messages: [{ role: 'user', content: 'q' }] }).catch((e) => e)) as Error;
      expect(err.message).toBe(`API request failed: 307 - redirect to ${target} not followed`);
      expect(elsewhere.requests).toHaveLength(0);
    } finally {
      await elsewhere.close();
      errors.mockRestore();
    }
  });

  it.each([
    ['an absolute target', 308, 'https://other.example/v1/chat/completions', 'https://other.example/v1/chat/completions'],
    ['a relative target, read against the requested address', 302, '/v2/chat', 'https://api.example/v2/chat'],
    ['no Location', 301, null, 'no address'],
  ])('names the redirect: %s', (_l, status, location, target) => {
    const response = new Response(null, { status, headers: location ? { Location: location } : {} });
    expect(redirectRefusal(response, 'https://api.example/v1/chat/completions')).toBe(
      `API request failed: ${status} - redirect to ${target} not followed`,
    );
  });

  it('names an opaque redirect without its hidden details, and lets other answers through', () => {
    const opaque = { type: 'opaqueredirect', status: 0, headers: new Headers() } as Response;
    expect(redirectRefusal(opaque, 'https://api.example/x')).toMatch(/^API request failed: redirect - .*not followed$/);
    for (const status of [200, 304, 404])
      expect(redirectRefusal(new Response(null, { status, headers: { Location: '/x' } }), 'https://api.example/x')).toBeNull();
  });

  it('stops reading when aborted mid-stream', async () => {
    const controller = new AbortController();
    fake.enqueue({ ...answer({ content: 'slow answer here', chunks: 20 }), delayMs: 50 });
    const seen: string[] = [];
    const p = ModelCaller.call({
      model: model(),
      messages: [{ role: 'user', content: 'q' }],
      signal: controller.signal,
      onContent: (t) => {
        seen.push(t);
        controller.abort();
      },
    });
    await expect(p).rejects.toMatchObject({ name: 'AbortError' });
    expect(seen.length).toBeGreaterThan(0);
  });
});

describe('stream parsing', () => {
  it('reads lines and characters split across chunks, reasoning and tool-call fragments', async () => {
    const text = sseText(
      answerEvents({
        reasoning: '先想一想🙂',
        content: '答案：中文 ✓',
        toolCalls: [
          { id: 'call_a', name: 'call_model', arguments: '{"model_id":"m2","task":"翻译"}' },
          { id: 'call_b', name: 'other' },
        ],
      }),
    );
    for (const n of [1, 3, 17, 200, new TextEncoder().encode(text).length]) {
      const contents: string[] = [];
      const r = await ModelCaller.parseStreamResponse(streamOf(splitBytes(text, n)), (t) => contents.push(t));
      expect(r.content).toBe('答案：中文 ✓');
      expect(r.reasoningContent).toBe('先想一想🙂');
      expect(r.toolCalls).toEqual([
        { id: 'call_a', type: 'function', function: { name: 'call_model', arguments: '{"model_id":"m2","task":"翻译"}' } },
        { id: 'call_b', type: 'function', function: { name: 'other', arguments: '' } },
      ]);
      expect(contents.at(-1)).toBe('答案：中文 ✓');
    }
  });

  it('applies the line rules', async () => {
    const d = (delta: object, extra: object = {}) => JSON.stringify({ choices: [{ delta }], ...extra });
    const body = [
      `data: ${d({ content: 'a' })}\r\n`,
      `data:${d({ content: 'b' })}\n`,
      `  data: ${d({ content: 'LEADING' })}\n`,
      `event: message\n: comment\n\n`,
      `data: [DONE]\n`,
      `data: ${JSON.stringify({ choices: [{ delta: { content: 'c' } }, { delta: { content: 'SECOND' } }] })}\n`,
      `data: not json\n`,
      `data: {"usage":{"total_tokens":3}}\n`,
      `data: ${d({ content: '' })}\n`,
      `data: ${d({ content: 'd' })}`,
    ];
    const calls: string[] = [];
    const r = await ModelCaller.parseStreamResponse(streamOf(body), (t) => calls.push(t));
    expect(r).toEqual({ content: 'abcd', reasoningContent: '' });
    expect(calls).toEqual(['a', 'ab', 'abc', 'abcd']);
  });

  it.each([
    [
      'an error object',
      ['data: {"error":{"message":"Incorrect API key provided.","type":"invalid_request_error"}}\n'],
      'Incorrect API key provided.',
    ],
    ['an error text, no space after the colon', ['data:{"error":"quota exceeded"}\n'], 'quota exceeded'],
    ['an error without message', ['data: {"error":{"code":42}}\n'], '{"code":42}'],
    [
      'an error after text, split mid-line',
      [
        `data: {"choices":[{"delta":{"content":"半"}}]}\r\ndata: {"err`,
        'or":{"message":"boom"}}\r\n',
        'data: {"choices":[{"delta":{"content":"LATER"}}]}\n',
      ],
      'boom',
    ],
  ])('fails on %s in the stream', async (_label, body, message) => {
    const seen: string[] = [];
    const err = await ModelCaller.parseStreamResponse(streamOf(body), (t) => seen.push(t)).catch((e: Error) => e);
    expect(err).toBeInstanceOf(Error);
    expect((err as Error).message).toBe(`Model stream reported an error: ${message}`);
    expect(seen.join('')).not.toContain('LATER');
  });

  it('merges tool-call deltas without index into one call', async () => {
    const d = (tc: object) => `data: ${JSON.stringify({ choices: [{ delta: { tool_calls: [tc] } }] })}\n`;
    const r = await ModelCaller.parseStreamResponse(
      streamOf([
        d({ id: 'one', function: { name: 'first', arguments: '{"a":' } }),
        d({ id: 'two', type: 'other', function: { name: 'second', arguments: '1}' } }),
      ]),
    );
    expect(r.toolCalls).toEqual([{ id: 'two', type: 'function', function: { name: 'second', arguments: '{"a":1}' } }]);
  });

  it('forwards every chunk unchanged to the sink', async () => {
    fake.enqueue(answer({ content: 'forwarded 文本', chunks: 9 }));
    const got: Uint8Array[] = [];
    const r = await ModelCaller.callStream({ model: model(), messages: [{ role: 'user', content: 'q' }] }, (c) => got.push(c));
    expect(r.content).toBe('forwarded 文本');
    const text = new TextDecoder().decode(Buffer.concat(got));
    expect(text).toContain('data: [DONE]');
    expect(text).toBe(new TextDecoder().decode(Buffer.concat(answer({ content: 'forwarded 文本', chunks: 9 }).chunks!)));
  });

  // A provider that never stops: the same piece again at every read, until the reader cancels.
  function endless(piece: string) {
    const bytes = new TextEncoder().encode(piece);
    const seen = { reads: 0, cancelled: false };
    const body = new ReadableStream<Uint8Array>({
      pull(c) {
        seen.reads++;
        c.enqueue(bytes);
      },
      cancel() {
        seen.cancelled = true;
      },
    });
    return { body, seen };
  }

  it.each([
    ['text', { content: 'x'.repeat(10_000) }],
    ['reasoning', { reasoning_content: 'x'.repeat(10_000) }],
    ['tool-call arguments', { tool_calls: [{ index: 0, function: { name: 'f', arguments: 'x'.repeat(10_000) } }] }],
  ])('stops reading an answer whose %s goes past the answer limit', async (_label, delta) => {
    const { body, seen } = endless(`data: ${JSON.stringify({ choices: [{ delta }] })}\n\n`);
    let shown = 0;
    let forwarded = 0;
    const err = await ModelCaller.parseAndForwardStream(
      body,
      () => forwarded++,
      (t) => (shown = t.length),
      (t) => (shown = t.length),
    ).catch((e: Error) => e);
    expect((err as Error).message).toBe(`Model answer exceeded ${MAX_ANSWER_CHARS} characters`);
    expect(seen.cancelled).toBe(true);
    expect(shown).toBeLessThanOrEqual(MAX_ANSWER_CHARS);
    // The read that went past the limit is not passed on.
    expect(forwarded * 10_000).toBeLessThanOrEqual(MAX_ANSWER_CHARS);
    expect(seen.reads).toBeLessThan(MAX_ANSWER_CHARS / 10_000 + 5);
  });

  it('stops reading a line that never ends', async () => {
    const { body, seen } = endless('x'.repeat(100_000));
    const err = await ModelCaller.parseStreamResponse(body).catch((e: Error) => e);
    expect((err as Error).message).toBe(`Model stream line exceeded ${MAX_LINE_CHARS} characters`);
    expect(seen.cancelled).toBe(true);
  });

  it('throws when the response has no body', async () => {
    await expect(ModelCaller.parseStreamResponse(null)).rejects.toThrow('Response body is empty');
  });
});
