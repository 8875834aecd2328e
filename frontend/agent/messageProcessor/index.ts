// The send flow's public entry points.
export type {
  AddMessageFn,
  AgentRunRequest,
  AgentRunResult,
  CreateAIMessageArgs,
  FlowMessage,
  HistoryMessage,
  ProcessMessageArgs,
  ReplaceMessageFn,
  SendInputArgs,
  SendInputResult,
} from './types';
export { sendInput, useChatSend } from './useChatSend';
export { addUserMessage, createAIMessage, useChatFlow } from './useChatFlow';
export { buildHistory, NO_MODEL_ERROR, processMessage, useMessageProcessor } from './useMessageProcessor';
