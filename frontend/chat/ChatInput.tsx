import { memo, useState } from 'react';
import { useChatStore } from '../data/chat/chatStore';
import { useUIStore } from '../ui/stores/uiStore';
import { styleFactory } from '../ui/styles/StyleFactory';
import { themeService } from '../ui/theme/ThemeService';
import { Icon } from '../ui/components/base/Icon';
import { isComposingKey } from '../ui/components/base/imeComposition';
import { warmUpReply } from './warmUpReply';

export interface ChatInputProps {
  onSend: (text: string) => void;
  onStop: () => void;
  /** A send of the root is running; it stays busy whatever the store's loading flag does meanwhile. */
  sending?: boolean;
}

const hasText = (text: string) => text.trim().length > 0;

function ChatInputImpl({ onSend, onStop, sending = false }: ChatInputProps) {
  const [text, setText] = useState('');
  const sidebarExpanded = useUIStore((s) => s.sidebarExpanded);
  const loading = useChatStore((s) => s.loading);
  const activeConversationId = useChatStore((s) => s.activeConversationId);
  const busy = loading || sending;
  const s = styleFactory.createChatInputStyles();
  const filled = hasText(text);

  const send = () => {
    if (!filled) return;
    setText('');
    onSend(text);
  };

  return (
    <div style={s.container}>
      <div style={s.wrapper(sidebarExpanded ? 'calc(100vw - 316px)' : 'calc(100vw - 144px)')} data-testid="chat-input-frame">
        <div style={s.inner}>
          <div style={s.textFieldWrapper}>
            <textarea
              rows={1}
              placeholder=""
              style={s.textField}
              value={text}
              disabled={!activeConversationId || busy}
              onChange={(e) => {
                warmUpReply();
                setText(e.target.value);
              }}
              onKeyDown={(e) => {
                if (e.key !== 'Enter' || e.shiftKey) return;
                // An input method's Enter confirms its composition; it is not a send.
                if (isComposingKey(e)) return;
                e.preventDefault();
                if (!busy) send();
              }}
            />
          </div>
        </div>
        <button
          type="button"
          data-testid="send-button"
          style={busy ? s.stopButton : s.sendButton(busy, filled, busy)}
          disabled={!busy && !filled}
          onClick={() => (busy ? onStop() : send())}
        >
          <Icon name={busy ? 'stop' : 'send'} size={16} color={themeService.color('white')} />
        </button>
      </div>
    </div>
  );
}

export const ChatInput = memo(ChatInputImpl);
ChatInput.displayName = 'ChatInput';
