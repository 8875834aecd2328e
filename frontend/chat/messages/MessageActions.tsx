import { useEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { styleFactory } from '../../ui/styles/StyleFactory';
import { themeService } from '../../ui/theme/ThemeService';
import { Icon } from '../../ui/components/base/Icon';
import { useHover } from '../../ui/components/base/useHover';
import { copyMessageToClipboard } from './copyMessageToClipboard';
import type { DisplayMessage } from './displayMessage';
import { registeredSaveReply, type SaveReply } from './saveReply';

const COPIED_MS = 1500;
const SAVED_MS = 1500;

/** One button of a message's action row. */
export function ActionButton({ title, icon, onClick }: { title: string; icon: string; onClick: () => void }) {
  const { isHovered, bind } = useHover();
  const s = styleFactory.createMessageActionsStyles();
  return (
    <button
      type="button"
      title={title}
      style={{ ...s.button, ...(isHovered ? { backgroundColor: themeService.color('hover') } : {}) }}
      onClick={onClick}
      {...bind}
    >
      <Icon name={icon} size={14} />
    </button>
  );
}

/**
 * Runs `action` on a click and shows its done state for `ms`. A click while the action still runs, or while the
 * done state shows, is ignored (a second save must not make a second document). `action` answers whether it succeeded.
 */
function useConfirmedAction(action: () => Promise<boolean>, ms: number): [done: boolean, run: () => void] {
  const [done, setDone] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const inFlight = useRef(false);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );
  const run = async () => {
    if (done || inFlight.current) return;
    inFlight.current = true;
    let succeeded: boolean;
    try {
      succeeded = await action();
    } finally {
      inFlight.current = false;
    }
    if (!succeeded) return;
    setDone(true);
    timer.current = setTimeout(() => setDone(false), ms);
  };
  return [done, () => void run()];
}

export function CopyMessageButton({ message }: { message: DisplayMessage }) {
  const [copied, copy] = useConfirmedAction(async () => {
    try {
      await copyMessageToClipboard(message);
      return true;
    } catch {
      return false; // already reported; the button keeps its first state
    }
  }, COPIED_MS);
  return <ActionButton title={copied ? '已复制' : '复制'} icon={copied ? 'check' : 'copy'} onClick={copy} />;
}

/** `AI_Response_12-24, 09:05 PM` for 9:05 in the evening of 24 December, local time. */
export function replyDocumentTitle(now: Date): string {
  const stamp = now
    .toLocaleString('en-US', { month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit', hour12: true })
    .replace(/\//g, '-')
    // Newer ICU puts a narrow no-break space before AM/PM; titles keep the plain one.
    .replace(/[\u202f\u00a0]/g, ' ');
  return `AI_Response_${stamp}`;
}

/** Saves the reply as a new text document at the knowledge base's top level. */
export function SaveToKnowledgeButton({ message, saveReply }: { message: DisplayMessage; saveReply: SaveReply }) {
  const [saved, save] = useConfirmedAction(
    () => saveReply(replyDocumentTitle(new Date()), message.content), // a failure is reported by the service
    SAVED_MS,
  );
  return <ActionButton title={saved ? '已保存' : '保存到知识库'} icon={saved ? 'check' : 'folder'} onClick={save} />;
}

function ActionRow({ align, children }: { align: 'left' | 'right'; children: ReactNode }) {
  const style: CSSProperties = {
    display: 'flex',
    gap: '6px',
    position: 'absolute',
    top: 'calc(100% + 6px)',
    zIndex: 10,
    ...(align === 'left' ? { left: 0 } : { right: 0 }),
  };
  return (
    <div style={style} data-testid="message-actions">
      {children}
    </div>
  );
}

export function AIMessageActions({ message }: { message: DisplayMessage }) {
  const saveReply = registeredSaveReply();
  return (
    <ActionRow align="left">
      <CopyMessageButton message={message} />
      {saveReply && <SaveToKnowledgeButton message={message} saveReply={saveReply} />}
    </ActionRow>
  );
}

export function UserMessageActions({ message }: { message: DisplayMessage }) {
  return (
    <ActionRow align="right">
      <CopyMessageButton message={message} />
    </ActionRow>
  );
}
