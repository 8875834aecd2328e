// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { StreamingStore } from '../streaming/streamingStore';
import { UnifiedAgentOrchestrator } from './UnifiedAgentOrchestrator';
import type { AgentRunRequest } from '../messageProcessor/types';
import { ROUND_START_LINE } from './roundText';

const enc = new TextEncoder();
const stream = (...parts: string[]) =>
  new ReadableStream<Uint8Array>({
    start(c) {
      for (const p of parts) c.enqueue(enc.encode(p));
      c.close();
    },
  });
const delta = (d: object) => `data: ${JSON.stringify({ choices: [{ delta: d }] })}\n\n`;

function request(id: string): AgentRunRequest & { replaceMessage: ReturnType<typeof vi.fn> } {
  return {
    messageContent: 'q',
    aiMessageId: id,
    userMessageId: 'u',
    conversationId: 'c',
    modelId: 'm',
    addMessage: vi.fn(),
    replaceMessage: vi.fn(async () => undefined),
  };
}

const unified = new UnifiedAgentOrchestrator(async () => {
  throw new Error('unused');
});

describe('consumeStream', () => {
  it('joins the text of all rounds, skips orchestrator objects, and ignores a provider error string that is not last', async () => {
    const req = request('r1');
    StreamingStore.startStream('r1', 'm');
    await unified.consumeStream(
      stream(
        delta({ content: 'A', reasoning_content: 'R' }),
        'data: {"error":"provider hiccup"}\n\ndata: [DONE]\n\n',
        `data: ${JSON.stringify({ type: 'orchestrator', choices: [{ delta: { content: 'NO' } }] })}\n\n`,
        delta({ content: 'B' }),
        'data: [DONE]\n\ndata: [DONE]\n\n',
      ),
      req,
    );
    expect(req.replaceMessage).toHaveBeenCalledWith(
      'c',
      'r1',
      expect.objectContaining({ id: 'r1', role: 'assistant', content: 'AB', reasoningContent: 'R', modelId: 'm' }),
    );
    expect(StreamingStore.getStreamSnapshot('r1')).toMatchObject({ status: 'completed', content: 'AB' });
  });

  it('a run that ended in its error line is a failure; text received so far is kept', async () => {
    const req = request('r2');
    await expect(
      unified.consumeStream(stream(delta({ content: 'part' }), 'data: {"error":"API request failed: 500 - x"}\n\n'), req),
    ).rejects.toThrow('API request failed: 500 - x');
    expect(req.replaceMessage).toHaveBeenCalledWith('c', 'r2', expect.objectContaining({ content: 'part' }));
    const empty = request('r3');
    await expect(unified.consumeStream(stream('data: {"error":"boom"}\n\n'), empty)).rejects.toThrow('boom');
    expect(empty.replaceMessage).not.toHaveBeenCalled();
  });

  it('a stop that raced the failure line is a stop', async () => {
    const controller = new AbortController();
    const req = { ...request('r4'), signal: controller.signal };
    const body = new ReadableStream<Uint8Array>({
      start(c) {
        c.enqueue(enc.encode(delta({ content: 'so far' })));
        setTimeout(() => {
          controller.abort();
          c.enqueue(enc.encode('data: {"error":"The operation was aborted."}\n\n'));
          c.close();
        }, 5);
      },
    });
    await unified.consumeStream(body, req);
    expect(req.replaceMessage).toHaveBeenCalledWith('c', 'r4', expect.objectContaining({ content: 'so far' }));
  });

  it.each([
    { label: 'glued rounds get a blank line', rounds: ['我请助手整理一下。', '## 结果'], want: '我请助手整理一下。\n\n## 结果' },
    { label: 'one line feed on the left is completed', rounds: ['a\n', 'b'], want: 'a\n\nb' },
    { label: 'one on each side is a blank line already', rounds: ['a\n', '\nb'], want: 'a\n\nb' },
    { label: 'a blank line holding spaces counts', rounds: ['a\n  ', '\nb'], want: 'a\n  \nb' },
    { label: 'the next round brings its own', rounds: ['a', '\n\nb'], want: 'a\n\nb' },
    { label: 'a round without text adds nothing', rounds: ['a', '', 'b'], want: 'a\n\nb' },
    { label: 'nothing before the first text', rounds: ['', 'b'], want: 'b' },
  ])('rounds: $label', async ({ rounds, want }) => {
    const req = request('round');
    const parts = rounds.flatMap((text, k) => [
      ...(k > 0 ? [ROUND_START_LINE] : []),
      ...(text ? [delta({ content: text }), delta({ content: '' })] : []),
      'data: [DONE]\n\n',
    ]);
    await unified.consumeStream(stream(...parts, 'data: [DONE]\n\n'), req);
    expect(req.replaceMessage).toHaveBeenCalledWith('c', 'round', expect.objectContaining({ content: want }));
  });
});
