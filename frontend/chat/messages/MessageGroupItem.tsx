import { memo, useMemo } from 'react';
import type { DisplayMessage } from './displayMessage';
import type { MessageGroup } from './groupMessages';
import { MessageItem } from './MessageItem';

function MessageGroupItemImpl({ group }: { group: MessageGroup }) {
  const message = useMemo<DisplayMessage>(
    () => ({
      id: group.id,
      role: group.role,
      content: group.content,
      modelId: group.modelId,
      reasoningContent: group.reasoningContent,
    }),
    [group.id, group.role, group.content, group.modelId, group.reasoningContent],
  );
  return <MessageItem message={message} />;
}

export const MessageGroupItem = memo(MessageGroupItemImpl);
MessageGroupItem.displayName = 'MessageGroupItem';
