import { useEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { styleFactory } from '../../styles/StyleFactory';
import { themeService } from '../../theme/ThemeService';
import { Icon } from '../base/Icon';
import { useHover } from '../base/useHover';
import { copyMessageToClipboard } from './copyMessageToClipboard';
import type { DisplayMessage } from './displayMessage';

const COPIED_MS = 1500;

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

export function CopyMessageButton({ message }: { message: DisplayMessage }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const inFlight = useRef(false);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );
  const onClick = async () => {
    if (copied || inFlight.current) return;
    inFlight.current = true;
    try {
      await copyMessageToClipboard(message);
    } catch {
      return; // already reported; the button keeps its first state
    } finally {
      inFlight.current = false;
    }
    setCopied(true);
    timer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };
  return <ActionButton title={copied ? '已复制' : '复制'} icon={copied ? 'check' : 'copy'} onClick={() => void onClick()} />;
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
  return (
    <ActionRow align="left">
      <CopyMessageButton message={message} />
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
