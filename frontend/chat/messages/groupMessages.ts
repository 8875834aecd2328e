import { useMemo } from 'react';

// A reply built over several tool-call rounds shows as one row: its rounds' texts joined by a rule.
export interface GroupableMessage {
  id: string;
  role: string;
  content?: string;
  reasoningContent?: string;
  modelId?: string;
  tool_calls?: unknown;
  tool_call_id?: unknown;
  _shouldScrollOnRender?: boolean;
}

export interface MessageGroup {
  id: string;
  role: 'user' | 'assistant';
  content: string;
  reasoningContent?: string;
  modelId?: string;
  _shouldScrollOnRender?: boolean;
}

export const GROUP_SEPARATOR = '\n\n---\n\n';

const hasToolCalls = (m: GroupableMessage) => Array.isArray(m.tool_calls) && m.tool_calls.length > 0;

function joined(existing: string | undefined, addition: string | undefined): string | undefined {
  if (!addition) return existing;
  return existing ? existing + GROUP_SEPARATOR + addition : addition;
}

export function groupMessages(messages: readonly GroupableMessage[] | null | undefined): MessageGroup[] {
  const groups: MessageGroup[] = [];
  if (!messages) return groups;
  let open: MessageGroup | null = null;
  let chain = false;
  const close = () => {
    if (open) groups.push(open);
    open = null;
  };

  for (const m of messages) {
    if (m.role === 'user') {
      close();
      chain = false;
      groups.push({
        id: m.id,
        role: 'user',
        content: m.content ?? '',
        modelId: m.modelId,
        reasoningContent: m.reasoningContent,
        _shouldScrollOnRender: m._shouldScrollOnRender,
      });
    } else if (m.role === 'assistant') {
      if (chain && open) {
        const g: MessageGroup = open;
        g.content = joined(g.content, m.content) ?? '';
        g.reasoningContent = joined(g.reasoningContent, m.reasoningContent);
        chain = hasToolCalls(m);
      } else {
        close();
        open = { id: m.id, role: 'assistant', content: m.content ?? '', modelId: m.modelId, reasoningContent: m.reasoningContent };
        chain = hasToolCalls(m);
      }
    }
    // Tool answers inside an open group are absorbed; everything else is not shown.
  }
  close();
  return groups;
}

export function useMessageGroups(messages: readonly GroupableMessage[] | null | undefined): MessageGroup[] {
  return useMemo(() => groupMessages(messages), [messages]);
}
