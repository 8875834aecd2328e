import type { CSSProperties } from 'react';
import { ThemedFactory, ellipsisLine } from './ThemedFactory';
import type { StyleRecord } from '../theme/styleTypes';

// Records of the chat pieces: input, list, messages, conversation rows, Markdown.
export class ChatStyleFactory extends ThemedFactory {
  createDocumentLinkedIndicatorBase(): CSSProperties {
    return {
      width: '18px',
      height: '18px',
      borderRadius: '50%',
      backgroundColor: '#22c55e',
      border: '2px solid white',
      display: 'flex',
      alignItems: 'center',
      justifyContent: 'center',
    };
  }

  createChatInputStyles() {
    const c = this.c;
    const circle: CSSProperties = {
      width: '32px',
      height: '32px',
      minWidth: '32px',
      minHeight: '32px',
      borderRadius: '50%',
      color: c.white,
      border: 'none',
      cursor: 'pointer',
      transition: 'background-color 0.2s',
      position: 'absolute',
      right: '8px',
      top: 'calc(100% - 42px)',
      display: 'flex',
      alignItems: 'center',
      justifyContent: 'center',
    };
    return {
      container: {
        position: 'relative',
        width: '100%',
        padding: `0 ${this.utils.spacing('lg')} ${this.utils.spacing('md')}`,
        boxSizing: 'border-box',
      } as CSSProperties,
      wrapper: (maxWidth: string): CSSProperties => ({
        display: 'flex',
        alignItems: 'flex-end',
        maxWidth,
        margin: '0 auto',
        position: 'relative',
        transition: 'max-width 0.3s ease-out',
      }),
      inner: {
        backgroundColor: c.background.paper,
        border: `1px solid ${c.border}`,
        borderRadius: '20px',
        padding: '16px',
        minHeight: '60px',
        flex: 1,
      } as CSSProperties,
      textFieldWrapper: { flex: 1, display: 'flex', flexDirection: 'column', minHeight: '60px' } as CSSProperties,
      textField: {
        border: 'none',
        outline: 'none',
        resize: 'none',
        fontSize: '14px',
        lineHeight: 1.4,
        minHeight: '28px',
        maxHeight: '120px',
        padding: '0 8px',
        background: 'transparent',
        width: '100%',
        fontFamily: 'inherit',
      } as CSSProperties,
      buttonContainer: { paddingLeft: '24px', paddingTop: '24px' } as CSSProperties,
      sendButton: (first: boolean, second: boolean, third: boolean): CSSProperties => {
        void first;
        return { ...circle, backgroundColor: second || third ? c.success : c.border };
      },
      stopButton: { ...circle, backgroundColor: c.success } as CSSProperties,
      icon: { width: '16px', height: '16px' } as CSSProperties,
    };
  }

  createNewChatButtonStyles() {
    const c = this.c;
    return {
      base: {
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        gap: '8px',
        padding: '8px 20px',
        margin: '8px',
        backgroundColor: c.success,
        color: c.white,
        border: 'none',
        borderRadius: this.utils.borderRadius('sm'),
        fontSize: '14px',
        fontWeight: 500,
        cursor: 'default',
        transition: 'background-color 0.2s',
        width: 'calc(100% - 16px)',
        height: '36px',
        boxSizing: 'border-box',
        ':hover': { backgroundColor: c.successDark },
      } as StyleRecord,
      disabled: { opacity: 0.6, cursor: 'not-allowed' } as CSSProperties,
    };
  }

  createChatListStyles() {
    const c = this.c;
    return {
      container: { height: '100%', display: 'flex', flexDirection: 'column', backgroundColor: c.background.default } as CSSProperties,
      newChatButtonContainer: { padding: '12px 8px 8px' } as CSSProperties,
      newChatButton: {
        width: '100%',
        padding: '8px 20px',
        backgroundColor: c.success,
        color: c.white,
        borderRadius: this.utils.borderRadius('sm'),
        fontSize: '14px',
        fontWeight: 500,
        cursor: 'default',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        gap: '4px',
      } as CSSProperties,
      chatList: this.createScrollableContainer().auto,
      chatItem: { padding: '8px 20px', borderBottom: `1px solid ${c.background.default}`, cursor: 'default' } as CSSProperties,
      chatItemHover: { backgroundColor: c.hover } as CSSProperties,
      chatItemContent: { display: 'flex', justifyContent: 'space-between', alignItems: 'center' } as CSSProperties,
      chatTitle: {
        fontSize: '14px',
        fontWeight: 500,
        color: c.text.primary,
        ...ellipsisLine,
      } as CSSProperties,
      chatTime: { fontSize: '12px', color: c.text.secondary, marginLeft: '8px' } as CSSProperties,
    };
  }

  createMessageListStyles() {
    const c = this.c;
    return {
      container: { height: '100%', display: 'flex', flexDirection: 'column', overflow: 'hidden' } as CSSProperties,
      messageList: {
        ...this.createScrollableContainer().vertical,
        padding: '20px',
        display: 'flex',
        flexDirection: 'column',
        gap: '36px',
      } as CSSProperties,
      messageItem: { display: 'flex', flexDirection: 'column', marginBottom: '20px', maxWidth: '70%' } as CSSProperties,
      userMessageItem: { alignSelf: 'flex-end' } as CSSProperties,
      aiMessageItem: { alignSelf: 'flex-start' } as CSSProperties,
      messageBubble: { padding: '8px 20px', borderRadius: '18px', wordBreak: 'break-word', lineHeight: 1.4 } as CSSProperties,
      userMessageBubble: { backgroundColor: c.success, color: c.white } as CSSProperties,
      aiMessageBubble: { backgroundColor: c.background.default, color: c.text.primary } as CSSProperties,
      messageTime: { fontSize: '11px', color: c.text.secondary, marginTop: '4px', textAlign: 'center' } as CSSProperties,
    };
  }

  createMessageStyles() {
    const row: CSSProperties = { display: 'flex', marginBottom: '20px', gap: '8px', position: 'relative' };
    return {
      container: row,
      aiMessageContainer: { ...row, justifyContent: 'flex-start' } as CSSProperties,
      userMessageContainer: { ...row, justifyContent: 'flex-end' } as CSSProperties,
    };
  }

  createMessageBubbleStyles() {
    const c = this.c;
    return {
      container: {
        maxWidth: '70%',
        borderRadius: '16px',
        padding: '8px 20px',
        wordBreak: 'break-word',
        lineHeight: 1.4,
      } as CSSProperties,
      content: { fontSize: '18px' } as CSSProperties,
      user: { backgroundColor: c.success, color: c.white } as CSSProperties,
      ai: { backgroundColor: c.white, color: c.text.primary } as CSSProperties,
      reasoningContent: {
        marginBottom: '12px',
        paddingBottom: '12px',
        borderBottom: '1px solid #e0e0e0',
        whiteSpace: 'pre-wrap',
        wordBreak: 'break-word',
        lineHeight: 1.5,
        fontSize: '13px',
        color: '#666',
        maxHeight: '400px',
        overflowY: 'auto',
      } as CSSProperties,
    };
  }

  createMessageActionsStyles() {
    return {
      button: {
        padding: '4px',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        background: 'transparent',
        border: 'none',
        borderRadius: '4px',
        cursor: 'default',
        transition: 'all 0.15s',
        color: this.c.text.tertiary,
        minWidth: '24px',
        minHeight: '24px',
      } as CSSProperties,
    };
  }

  createMessageAttachmentCardStyles() {
    const c = this.c;
    return {
      container: {
        display: 'flex',
        flexDirection: 'row',
        alignItems: 'center',
        gap: '12px',
        padding: '10px 14px',
        backgroundColor: '#f5f5f5',
        border: '1px solid #e5e7eb',
        borderRadius: '10px',
        cursor: 'default',
        transition: 'border-color 0.15s ease, background-color 0.15s ease, box-shadow 0.15s ease',
        marginTop: '10px',
        maxWidth: '200px',
        boxShadow: '0 1px 2px rgba(0, 0, 0, 0.03)',
      } as CSSProperties,
      containerHovered: {
        backgroundColor: '#eeeeee',
        border: '1px solid #d1d5db',
        boxShadow: '0 2px 6px rgba(0, 0, 0, 0.06)',
      } as CSSProperties,
      iconContainer: { display: 'flex', alignItems: 'center', justifyContent: 'center', flexShrink: 0 } as CSSProperties,
      infoContainer: { flex: 1, display: 'flex', flexDirection: 'column', minWidth: 0, gap: '3px' } as CSSProperties,
      title: {
        fontSize: '13px',
        fontWeight: 500,
        color: c.text.primary,
        ...ellipsisLine,
      } as CSSProperties,
      metaInfo: {
        display: 'flex',
        flexDirection: 'row',
        alignItems: 'center',
        gap: '6px',
        fontSize: '11px',
        color: c.text.secondary,
      } as CSSProperties,
      typeLabel: { fontSize: '11px', fontWeight: 400 } as CSSProperties,
      separator: { fontSize: '10px', color: '#d1d5db' } as CSSProperties,
      fileTypeLabel: {
        fontSize: '10px',
        fontWeight: 500,
        color: '#6b7280',
        backgroundColor: '#f3f4f6',
        padding: '2px 6px',
        borderRadius: '4px',
      } as CSSProperties,
      clickHint: { color: '#9ca3af', opacity: 0, transition: 'opacity 0.2s' } as CSSProperties,
    };
  }

  createChatItemStyles() {
    const c = this.c;
    return {
      mainContainer: {
        display: 'flex',
        flexDirection: 'row',
        alignItems: 'center',
        justifyContent: 'space-between',
        padding: '12px 16px',
        borderRadius: 0,
        transition: 'background-color 0.2s, color 0.2s',
        cursor: 'default',
        minHeight: '48px',
      } as CSSProperties,
      activeContainer: { backgroundColor: c.hover } as CSSProperties,
      inactiveContainer: { backgroundColor: 'transparent', color: c.text.primary } as CSSProperties,
      hoverContainer: { backgroundColor: c.hoverLight } as CSSProperties,
      inputField: {
        flex: 1,
        background: 'transparent',
        fontSize: '15px',
        fontWeight: 500,
        textAlign: 'left',
        border: 'none',
        padding: 0,
        outline: 'none',
        height: 'auto',
        fontFamily: 'inherit',
      } as CSSProperties,
      focusInputField: { borderColor: c.borderFocus } as CSSProperties,
      titleText: {
        flex: 1,
        fontSize: '15px',
        lineHeight: 1.4,
        ...ellipsisLine,
      } as CSSProperties,
      contextMenu: {
        position: 'fixed',
        backgroundColor: c.white,
        borderRadius: '6px',
        boxShadow: `0 10px 15px -3px ${c.overlay.shadow}, 0 4px 6px -2px ${c.overlay.border}`,
        border: `1px solid ${c.overlay.border}`,
        zIndex: 50,
        padding: 0,
        minWidth: '120px',
        display: 'flex',
        flexDirection: 'column',
      } as CSSProperties,
      menuItem: {
        width: '100%',
        textAlign: 'left',
        padding: '8px 16px',
        fontSize: '14px',
        color: c.text.primary,
        background: 'transparent',
        border: 'none',
        cursor: 'default',
        transition: 'background-color 0.2s',
      } as CSSProperties,
      hoverMenuItem: { backgroundColor: c.hover } as CSSProperties,
      documentLinkedIndicator: {
        ...this.createDocumentLinkedIndicatorBase(),
        position: 'absolute',
        top: '15px',
        right: '15px',
      } as CSSProperties,
    };
  }

  createMarkdownStyles() {
    const c = this.c;
    const inherit: CSSProperties = { color: 'inherit' };
    return {
      container: { ...inherit, fontSize: '16px', lineHeight: 1.6, marginBottom: -8 } as CSSProperties,
      h1: { ...inherit, fontSize: '24px', fontWeight: 'bold', marginTop: '24px', marginBottom: '20px' } as CSSProperties,
      h2: { ...inherit, fontSize: '20px', fontWeight: 'bold', marginTop: '20px', marginBottom: '8px' } as CSSProperties,
      h3: { ...inherit, fontSize: '18px', fontWeight: 'bold', marginTop: '8px', marginBottom: '4px' } as CSSProperties,
      paragraph: { ...inherit, marginBottom: '8px' } as CSSProperties,
      unorderedList: { ...inherit, marginBottom: '8px', paddingLeft: '20px' } as CSSProperties,
      orderedList: { ...inherit, marginBottom: '8px', paddingLeft: '20px' } as CSSProperties,
      listItem: { ...inherit, marginBottom: '4px' } as CSSProperties,
      blockquote: {
        ...inherit,
        borderLeft: `4px solid ${c.borderLightGray}`,
        paddingLeft: '8px',
        marginBottom: '8px',
        fontStyle: 'italic',
      } as CSSProperties,
      table: { ...inherit, width: '100%', borderCollapse: 'collapse', marginBottom: '8px' } as CSSProperties,
      tableHeader: { ...inherit, backgroundColor: c.background.default } as CSSProperties,
      tableHeaderCell: {
        ...inherit,
        border: `1px solid ${c.border}`,
        padding: '4px',
        fontWeight: 'bold',
        textAlign: 'left',
      } as CSSProperties,
      tableBody: {} as CSSProperties,
      tableRow: { ...inherit, borderBottom: `1px solid ${c.borderLightGray}` } as CSSProperties,
      tableCell: { ...inherit, border: `1px solid ${c.border}`, padding: '4px' } as CSSProperties,
      link: { color: '#333333', textDecoration: 'underline', cursor: 'pointer' } as CSSProperties,
      strong: { ...inherit, fontWeight: 'bold' } as CSSProperties,
      em: { ...inherit, fontStyle: 'italic' } as CSSProperties,
      del: { ...inherit, textDecoration: 'line-through' } as CSSProperties,
      horizontalRule: {
        ...inherit,
        border: 'none',
        height: '1px',
        backgroundColor: c.border,
        marginBottom: '8px',
      } as CSSProperties,
    };
  }
}
