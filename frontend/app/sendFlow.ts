import type { AddMessageFn, ProcessMessageArgs, ReplaceMessageFn, SendInputArgs, SendInputResult } from '../agent/messageProcessor';
import { createLogger } from '../data/logging/logger';
import { buildErrorReply } from './sendErrorReply';

const log = createLogger('App');

export interface SendContext {
  activeConversationId: string | null;
  activeModelId: string | null;
  signal: AbortSignal;
  setLoading: (loading: boolean) => void;
  createConversation: () => Promise<unknown>;
  addMessage: AddMessageFn;
  replaceMessage: ReplaceMessageFn;
  addUserMessage: (args: SendInputArgs) => Promise<SendInputResult>;
  processMessage: (args: ProcessMessageArgs) => Promise<unknown>;
}

/** One send from the chat input to the finished reply; a failure becomes an assistant reply. Never throws. */
export async function runSend(text: string, ctx: SendContext): Promise<void> {
  let target = ctx.activeConversationId;
  ctx.setLoading(true);
  try {
    const sent = await ctx.addUserMessage({
      inputValue: text ?? '',
      setLoading: ctx.setLoading,
      createConversation: ctx.createConversation,
      activeConversationId: ctx.activeConversationId,
      addMessage: ctx.addMessage,
    });
    // A send that created its conversation reports its failures there.
    target = sent.conversationId;
    await ctx.processMessage({
      conversationId: sent.conversationId,
      modelId: ctx.activeModelId,
      messageContent: sent.messageContent,
      userMessageId: sent.userMessageId,
      addMessage: ctx.addMessage,
      replaceMessage: ctx.replaceMessage,
      signal: ctx.signal,
    });
  } catch (error) {
    log.error('Failed to send message', error);
    try {
      if (target) await ctx.addMessage(target, buildErrorReply(error, ctx.activeModelId));
    } catch (replyError) {
      log.error('Failed to send message', replyError);
    }
  } finally {
    ctx.setLoading(false);
  }
}
