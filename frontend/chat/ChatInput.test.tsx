import '../ui/testing';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useChatStore } from '../data/chat/chatStore';
import { useUIStore } from '../ui/stores/uiStore';
import { ChatInput } from './ChatInput';

beforeEach(() => {
  useChatStore.setState({ activeConversationId: 'c1', loading: false });
  useUIStore.setState({ sidebarExpanded: true });
});

function setup(sending = false) {
  const onSend = vi.fn();
  const onStop = vi.fn();
  const view = render(<ChatInput onSend={onSend} onStop={onStop} sending={sending} />);
  const field = screen.getByRole('textbox') as HTMLTextAreaElement;
  const button = screen.getByTestId('send-button') as HTMLButtonElement;
  return { onSend, onStop, field, button, view };
}

describe('ChatInput enabling', () => {
  it.each([
    ['active, idle', 'c1', false, false, false, 'send'],
    ['no active conversation', null, false, false, true, 'send'],
    ['store loading', 'c1', true, false, true, 'stop'],
    ['root sending', 'c1', false, true, true, 'stop'],
  ])('%s', (_n, active, loading, sending, disabled, icon) => {
    useChatStore.setState({ activeConversationId: active, loading });
    const { field, button } = setup(sending);
    expect(field.disabled).toBe(disabled);
    expect(button.querySelector('svg')!.getAttribute('data-icon')).toBe(icon);
  });

  it('the button is grey and disabled while idle and blank, green when text or busy', () => {
    const { field, button, view } = setup();
    expect(button.disabled).toBe(true);
    expect(button.style.backgroundColor).toBe('rgb(224, 224, 224)');
    fireEvent.change(field, { target: { value: ' \n ' } });
    expect(button.disabled).toBe(true);
    fireEvent.change(field, { target: { value: 'x' } });
    expect(button.disabled).toBe(false);
    expect(button.style.backgroundColor).toBe('rgb(76, 175, 80)');
    view.rerender(<ChatInput onSend={() => {}} onStop={() => {}} sending />);
    expect(button.disabled).toBe(false);
    expect(button.style.backgroundColor).toBe('rgb(76, 175, 80)');
  });

  it('the frame widens when the sidebar folds', () => {
    setup();
    const frame = screen.getByTestId('chat-input-frame');
    expect(frame.style.maxWidth).toBe('calc(100vw - 316px)');
    expect(frame.style.transition).toBe('max-width 0.3s ease-out');
    act(() => useUIStore.getState().toggleSidebar());
    expect(frame.style.maxWidth).toBe('calc(100vw - 144px)');
  });
});

describe('ChatInput keys', () => {
  it.each([
    ['Enter sends the text as typed', '  hello  ', {}, '  hello  ', ''],
    ['Enter on blanks does nothing', ' \n\t ', {}, null, ' \n\t '],
    ['Shift+Enter is a line break', 'a', { shiftKey: true }, null, 'a'],
    ['composition Enter (isComposing)', '你', { isComposing: true }, null, '你'],
    ['composition Enter (key code 229)', '你', { keyCode: 229 }, null, '你'],
  ])('%s', (_n, text, mods, sent, left) => {
    const { field, onSend } = setup();
    fireEvent.change(field, { target: { value: text } });
    const ev = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true, ...mods });
    if ('keyCode' in mods) Object.defineProperty(ev, 'keyCode', { value: (mods as { keyCode: number }).keyCode });
    act(() => {
      field.dispatchEvent(ev);
    });
    if (sent === null) expect(onSend).not.toHaveBeenCalled();
    else expect(onSend).toHaveBeenCalledExactlyOnceWith(sent);
    expect(field.value).toBe(left);
    const composing = 'isComposing' in mods || 'keyCode' in mods;
    expect(ev.defaultPrevented).toBe(!('shiftKey' in mods) && !composing);
  });

  it('the button sends when idle and stops when busy, keeping the text', () => {
    const { field, button, onSend, onStop, view } = setup();
    fireEvent.change(field, { target: { value: 'q' } });
    fireEvent.click(button);
    expect(onSend).toHaveBeenCalledWith('q');
    fireEvent.change(field, { target: { value: 'draft' } });
    view.rerender(<ChatInput onSend={onSend} onStop={onStop} sending />);
    fireEvent.click(button);
    expect(onStop).toHaveBeenCalledTimes(1);
    expect(onSend).toHaveBeenCalledTimes(1);
    expect(field.value).toBe('draft');
  });
});
