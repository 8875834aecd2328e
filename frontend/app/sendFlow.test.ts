import { describe, expect, it, vi } from 'vitest';
import { runSend, type SendContext } from './sendFlow';

function context(overrides: Partial<SendContext> = {}) {
  const added: Array<[string, Record<string, unknown>]> = [];
  const loading: boolean[] = [];
  const ctx: SendContext = {
    activeConversationId: 'c1',
    activeModelId: 'm1',
    signal: new AbortController().signal,
    setLoading: (v) => loading.push(v),
    createConversation: vi.fn(async () => {}),
    addMessage: vi.fn(async (id, m) => {
      added.push([id, m]);
    }),
    replaceMessage: vi.fn(),
    addUserMessage: vi.fn(async () => ({ conversationId: 'c1', messageContent: 'hi', userMessageId: 'u1' })),
    processMessage: vi.fn(async () => ({ success: true })),
    ...overrides,
  };
  return { ctx, added, loading };
}

describe('runSend', () => {
  it('hands the sent message to the processor with the model and the signal', async () => {
    const { ctx, added, loading } = context();
    await runSend('hi', ctx);
    expect(ctx.processMessage).toHaveBeenCalledWith(
      expect.objectContaining({ conversationId: 'c1', modelId: 'm1', messageContent: 'hi', userMessageId: 'u1', signal: ctx.signal }),
    );
    expect(added).toEqual([]);
    expect(loading.at(0)).toBe(true);
    expect(loading.at(-1)).toBe(false);
  });

  it.each([
    ['active conversation, processor fails', 'c1', 'c1', true, 'c1'],
    ['created conversation, processor fails', null, 'new1', true, 'new1'],
    ['no conversation could be made', null, null, false, null],
    ['active conversation, user message fails', 'c1', null, false, 'c1'],
  ])('%s → reply in %s', async (_n, active, created, userOk, expected) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { ctx, added, loading } = context({
      activeConversationId: active,
      activeModelId: null,
      addUserMessage: vi.fn(async () => {
        if (!userOk) throw new Error('Failed to get or create conversation');
        return { conversationId: created!, messageContent: 'hi', userMessageId: 'u1' };
      }),
      processMessage: vi.fn(async () => {
        throw new Error('down');
      }),
    });
    await expect(runSend('hi', ctx)).resolves.toBeUndefined();
    if (expected === null) expect(added).toEqual([]);
    else {
      expect(added).toHaveLength(1);
      expect(added[0][0]).toBe(expected);
      expect(added[0][1]).not.toHaveProperty('modelId');
      expect(String(added[0][1].content)).toMatch(/^抱歉，AI 服务暂时不可用。错误：.+，$/);
    }
    expect(loading.at(-1)).toBe(false);
  });

  it('a failing error reply is swallowed too', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { ctx } = context({
      processMessage: vi.fn(async () => {
        throw new Error('down');
      }),
      addMessage: vi.fn(async () => {
        throw new Error('disk');
      }),
    });
    await expect(runSend('hi', ctx)).resolves.toBeUndefined();
  });
});
