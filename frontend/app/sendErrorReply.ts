// The assistant reply that stands in for a send that failed.
export type ErrorReply = {
  id: string;
  role: 'assistant';
  content: string;
  createdAt: string;
  updatedAt: string;
  modelId?: string;
};

export function buildErrorReply(error: unknown, activeModelId: string | null | undefined, now = new Date()): ErrorReply {
  const reason = error instanceof Error ? error.message : '未知错误';
  const at = now.toISOString();
  const reply: ErrorReply = {
    id: `error_${now.getTime()}`,
    role: 'assistant',
    content: `抱歉，AI 服务暂时不可用。错误：${reason}，`,
    createdAt: at,
    updatedAt: at,
  };
  if (activeModelId) reply.modelId = activeModelId;
  return reply;
}
