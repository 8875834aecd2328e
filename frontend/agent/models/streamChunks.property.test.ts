// Chunk boundaries are the enemy of a stream reader: wherever the bytes of one answer are cut
// (mid-line, mid-character, between CR and LF), the answer read is the same, and it is the
// answer the events carry.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { ModelCaller } from './ModelCaller';
import { SSELineSplitter } from './sseLines';

type Delta =
  | { kind: 'content'; text: string }
  | { kind: 'reasoning'; text: string }
  | { kind: 'tool'; index: number; id: string; name: string; args: string };

const text = fc.string({ unit: fc.constantFrom('a', ' ', '\n', '\r', '"', '\\', '你', '好', '😀', 'é', '\u2028'), maxLength: 12 });
const delta: fc.Arbitrary<Delta> = fc.oneof(
  fc.record({ kind: fc.constant('content' as const), text }),
  fc.record({ kind: fc.constant('reasoning' as const), text }),
  fc.record({
    kind: fc.constant('tool' as const),
    index: fc.nat(2),
    id: fc.constantFrom('', 'call_1', 'call_2'),
    name: fc.constantFrom('', 'read', 'write'),
    args: fc.constantFrom('', '{"a":', '1}', '"你"'),
  }),
);
const lineEnd = fc.constantFrom('\n', '\r\n');
const space = fc.constantFrom('data: ', 'data:');

function eventOf(d: Delta): object {
  if (d.kind === 'content') return { choices: [{ delta: { content: d.text } }] };
  if (d.kind === 'reasoning') return { choices: [{ delta: { reasoning_content: d.text } }] };
  return { choices: [{ delta: { tool_calls: [{ index: d.index, id: d.id, function: { name: d.name, arguments: d.args } }] } }] };
}

/** What the events say, computed apart from the reader. */
function expected(deltas: Delta[]) {
  const calls = new Map<number, { id: string; type: 'function'; function: { name: string; arguments: string } }>();
  let content = '';
  let reasoning = '';
  for (const d of deltas) {
    if (d.kind === 'content') content += d.text;
    else if (d.kind === 'reasoning') reasoning += d.text;
    else {
      const call = calls.get(d.index) ?? { id: '', type: 'function' as const, function: { name: '', arguments: '' } };
      calls.set(d.index, call);
      if (d.id) call.id = d.id;
      if (d.name) call.function.name = d.name;
      call.function.arguments += d.args;
    }
  }
  return { content, reasoningContent: reasoning, ...(calls.size ? { toolCalls: [...calls.values()] } : {}) };
}

const streamOf = (chunks: Uint8Array[]) =>
  new ReadableStream<Uint8Array>({
    start(c) {
      for (const x of chunks) c.enqueue(x);
      c.close();
    },
  });

function cut(bytes: Uint8Array, points: number[]): Uint8Array[] {
  const at = [...new Set(points.map((p) => p % (bytes.length + 1)))].sort((a, b) => a - b);
  const out: Uint8Array[] = [];
  let from = 0;
  for (const p of [...at, bytes.length]) {
    out.push(bytes.slice(from, p));
    from = p;
  }
  return out;
}

const body = fc
  .array(fc.tuple(delta, space, lineEnd, fc.boolean()), { minLength: 1, maxLength: 12 })
  .chain((events) => fc.tuple(fc.constant(events), fc.boolean(), fc.array(fc.nat(), { maxLength: 20 })));

describe('stream reading under any chunking', () => {
  it('reads the same answer for every split of the bytes, and it is what the events say', async () => {
    await fc.assert(
      fc.asyncProperty(body, async ([events, done, points]) => {
        let wire = ': a comment\n';
        for (const [d, prefix, end, blank] of events) wire += `${prefix}${JSON.stringify(eventOf(d))}${end}${blank ? end : ''}`;
        if (done) wire += 'data: [DONE]\r\n';
        const bytes = new TextEncoder().encode(wire);
        const whole = await ModelCaller.parseStreamResponse(streamOf([bytes]));
        const split = await ModelCaller.parseStreamResponse(streamOf(cut(bytes, points)));
        expect(split).toEqual(whole);
        expect(whole).toEqual(expected(events.map(([d]) => d)));
      }),
      { numRuns: 300 },
    );
  });

  it('the line reader hands out the same payloads for any split of the text', () => {
    fc.assert(
      fc.property(
        fc.array(fc.tuple(fc.constantFrom('data: x', 'data:{"a":1}', 'event: y', '', 'data: [DONE]', ' data: z'), lineEnd)),
        fc.array(fc.nat()),
        (lines, points) => {
          const wire = lines.map(([l, e]) => l + e).join('');
          const read = (pieces: string[]) => {
            const s = new SSELineSplitter(true);
            return [...pieces.flatMap((p) => s.push(p)), ...s.flush()];
          };
          const at = [...new Set(points.map((p) => p % (wire.length + 1)))].sort((a, b) => a - b);
          const pieces = [...at, wire.length].map((p, i, all) => wire.slice(i ? all[i - 1] : 0, p));
          expect(read(pieces)).toEqual(read([wire]));
        },
      ),
    );
  });
});
