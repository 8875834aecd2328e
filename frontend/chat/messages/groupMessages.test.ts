import { describe, expect, it } from 'vitest';
import { GROUP_SEPARATOR, groupMessages, type GroupableMessage } from './groupMessages';

const call = [{ id: 't1', type: 'function', function: { name: 'x', arguments: '{}' } }];
const u = (id: string, content = id, extra: Partial<GroupableMessage> = {}): GroupableMessage => ({ id, role: 'user', content, ...extra });
const a = (id: string, content = id, extra: Partial<GroupableMessage> = {}): GroupableMessage => ({
  id,
  role: 'assistant',
  content,
  ...extra,
});
const t = (id: string, extra: Partial<GroupableMessage> = { tool_call_id: 't1' }): GroupableMessage => ({
  id,
  role: 'tool',
  content: 'result',
  ...extra,
});

const summary = (ms: GroupableMessage[] | undefined) => groupMessages(ms).map((g) => [g.role, g.id, g.content]);

describe('groupMessages', () => {
  it.each<[string, GroupableMessage[] | undefined, Array<[string, string, string]>]>([
    ['nothing', undefined, []],
    ['empty', [], []],
    [
      'plain turns',
      [u('u1'), a('a1'), u('u2'), a('a2')],
      [
        ['user', 'u1', 'u1'],
        ['assistant', 'a1', 'a1'],
        ['user', 'u2', 'u2'],
        ['assistant', 'a2', 'a2'],
      ],
    ],
    [
      'tool chain merges, next reply starts anew',
      [u('u1'), a('A', 'A', { tool_calls: call }), t('t'), a('B', 'B'), a('C', 'C')],
      [
        ['user', 'u1', 'u1'],
        ['assistant', 'A', `A${GROUP_SEPARATOR}B`],
        ['assistant', 'C', 'C'],
      ],
    ],
    [
      'empty content inside a chain adds no separator',
      [a('A', 'A', { tool_calls: call }), t('t'), a('E', '', { tool_calls: call }), t('t2'), a('B', 'B')],
      [['assistant', 'A', `A${GROUP_SEPARATOR}B`]],
    ],
    [
      'a chain starting empty takes the next text as is',
      [a('A', '', { tool_calls: call }), t('t'), a('B', 'B')],
      [['assistant', 'A', 'B']],
    ],
    [
      'an empty tool_calls list is no chain',
      [a('A', 'A', { tool_calls: [] }), a('B', 'B')],
      [
        ['assistant', 'A', 'A'],
        ['assistant', 'B', 'B'],
      ],
    ],
    [
      'orphan and unlinked tool messages are skipped',
      [t('t0'), u('u1'), t('t1', {}), a('A')],
      [
        ['user', 'u1', 'u1'],
        ['assistant', 'A', 'A'],
      ],
    ],
    ['other roles are skipped', [{ id: 's', role: 'system', content: 'sys' }, a('A')], [['assistant', 'A', 'A']]],
    [
      'a user message closes the chain',
      [a('A', 'A', { tool_calls: call }), u('u1'), a('B', 'B')],
      [
        ['assistant', 'A', 'A'],
        ['user', 'u1', 'u1'],
        ['assistant', 'B', 'B'],
      ],
    ],
  ])('%s', (_n, input, expected) => {
    expect(summary(input)).toEqual(expected);
  });

  it('joins reasoning like content and keeps the first model id and the scroll mark', () => {
    const groups = groupMessages([
      u('u1', 'hi', { _shouldScrollOnRender: true }),
      a('A', 'x', { tool_calls: call, reasoningContent: 'r1', modelId: 'm1' }),
      t('t'),
      a('B', 'y', { reasoningContent: 'r2', modelId: 'm2' }),
    ]);
    expect(groups[0]._shouldScrollOnRender).toBe(true);
    expect(groups[1]).toMatchObject({ modelId: 'm1', reasoningContent: `r1${GROUP_SEPARATOR}r2` });
  });
});
