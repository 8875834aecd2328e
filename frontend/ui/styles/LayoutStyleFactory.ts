import type { CSSProperties } from 'react';
import { ThemedFactory } from './ThemedFactory';

// Records of the window layout: root, sidebar, chat area, tool strip, title bar.
export interface WindowButtonStyle {
  color: string;
  hoverBackgroundColor: string;
  hoverColor: string;
}

export class LayoutStyleFactory extends ThemedFactory {
  createAppStyles() {
    return {
      container: { height: '100%', display: 'flex', flexDirection: 'row', backgroundColor: this.c.background.paper } as CSSProperties,
      mainContent: { flex: 1, height: '100%', overflow: 'hidden', display: 'flex', flexDirection: 'row' } as CSSProperties,
    };
  }

  createSidebarStyles() {
    const c = this.c;
    const base: CSSProperties = {
      flexShrink: 0,
      backgroundColor: c.tertiary,
      height: '100%',
      display: 'flex',
      flexDirection: 'column',
      position: 'relative',
      overflow: 'hidden',
      transition: 'width 0.3s ease-out',
    };
    return {
      collapsedContainer: { ...base, width: '0px', borderRight: 'none' } as CSSProperties,
      expandedContainer: { ...base, width: '210px', borderRight: `1px solid ${c.border}` } as CSSProperties,
      content: { height: '100%', display: 'flex', flexDirection: 'column', transition: 'opacity 0.3s ease' } as CSSProperties,
      mainSection: { flex: 1, display: 'flex', flexDirection: 'column', minHeight: 0 } as CSSProperties,
      chatList: { flex: 1, overflowY: 'auto', overflowX: 'hidden' } as CSSProperties,
    };
  }

  createChatAreaStyles() {
    const c = this.c;
    const dot: CSSProperties = {
      width: '4px',
      height: '4px',
      borderRadius: '50%',
      backgroundColor: c.text.secondary,
      animation: 'pulse 1.4s ease-in-out infinite',
    };
    return {
      container: {
        flex: 1,
        display: 'flex',
        flexDirection: 'column',
        backgroundColor: c.background.paper,
        height: '100%',
        minHeight: 0,
        overflow: 'hidden',
      } as CSSProperties,
      messageList: {
        ...this.createScrollableContainer().vertical,
        padding: '30px 0 0 0',
        backgroundColor: c.background.paper,
        display: 'flex',
        flexDirection: 'column',
        gap: '8px',
      } as CSSProperties,
      aiThinking: {
        container: { display: 'flex', alignItems: 'center', gap: '8px' } as CSSProperties,
        bubble: {
          backgroundColor: c.background.default,
          borderRadius: '16px',
          padding: '12px 16px',
          minWidth: '40px',
        } as CSSProperties,
        spinner: {
          width: '16px',
          height: '16px',
          borderRadius: '50%',
          border: `2px solid ${c.border}`,
          borderTop: `2px solid ${c.primary}`,
          animation: 'spin 1s linear infinite',
        } as CSSProperties,
        pulseDot: { display: 'flex', gap: '4px', alignItems: 'center' } as CSSProperties,
        dot,
        dot1: { ...dot, animationDelay: '0s' } as CSSProperties,
        dot2: { ...dot, animationDelay: '0.2s' } as CSSProperties,
        dot3: { ...dot, animationDelay: '0.4s' } as CSSProperties,
      },
      loading: { padding: '12px', textAlign: 'center', color: c.text.secondary } as CSSProperties,
    };
  }

  createToolbarStyles() {
    const c = this.c;
    return {
      container: {
        width: 48,
        backgroundColor: c.background.paper,
        flexShrink: 0,
        borderRight: `1px solid ${c.border}`,
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        justifyContent: 'space-between',
        padding: '8px 0',
        height: '100%',
        position: 'relative',
        boxSizing: 'border-box',
      } as CSSProperties,
      topSection: { display: 'flex', flexDirection: 'column', alignItems: 'center', gap: '10px', marginTop: '10px' } as CSSProperties,
      middleSection: {
        display: 'flex',
        flexDirection: 'column',
        gap: '10px',
        flex: 1,
        alignItems: 'center',
        justifyContent: 'center',
      } as CSSProperties,
      avatarContainer: {
        width: 36,
        height: 36,
        borderRadius: '6px',
        margin: '2px 0',
        overflow: 'hidden',
        cursor: 'default',
        backgroundColor: c.border,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
      } as CSSProperties,
      chatButtonContainer: {
        width: 32,
        height: 32,
        borderRadius: '4px',
        marginTop: '10px',
        backgroundColor: 'transparent',
      } as CSSProperties,
      bottomSection: { display: 'flex', flexDirection: 'column', alignItems: 'center', gap: '15px', marginBottom: '20px' } as CSSProperties,
      aiButtonContainer: { width: 32, height: 32, borderRadius: '4px', backgroundColor: 'transparent' } as CSSProperties,
    };
  }

  createWindowControlStyles() {
    const c = this.c;
    const dragRegion = { WebkitAppRegion: 'drag' } as CSSProperties;
    const noDrag = { WebkitAppRegion: 'no-drag' } as CSSProperties;
    return {
      container: {
        position: 'fixed',
        top: 0,
        left: 0,
        right: 0,
        height: '32px',
        backgroundColor: 'transparent',
        display: 'flex',
        justifyContent: 'flex-end',
        alignItems: 'center',
        padding: '0 0px 0 4px',
        gap: 0,
        zIndex: 1000,
        // The strip lies over the top of the tool strip and the sidebar: let presses through so their
        // controls stay usable; the host still drags from the strip's free area.
        pointerEvents: 'none',
        ...dragRegion,
      } as CSSProperties,
      buttonContainer: { display: 'flex', flexDirection: 'row', gap: 0, pointerEvents: 'auto', ...noDrag } as CSSProperties,
      button: {
        width: 50,
        height: 32,
        borderRadius: '0px',
        border: 'none',
        outline: 'none',
        cursor: 'default',
        transition: 'background-color 0.15s, color 0.15s',
        ...noDrag,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        fontSize: '18px',
        fontWeight: '400',
        color: c.text.secondary,
        fontFamily: 'system-ui, -apple-system, "Segoe UI", sans-serif',
        backgroundColor: 'transparent',
      } as CSSProperties,
      minimizeButton: { color: c.text.secondary, hoverBackgroundColor: c.overlay.hover, hoverColor: c.text.primary } as WindowButtonStyle,
      maximizeButton: { color: c.text.secondary, hoverBackgroundColor: c.overlay.hover, hoverColor: c.text.primary } as WindowButtonStyle,
      closeButton: { color: c.text.secondary, hoverBackgroundColor: c.error, hoverColor: c.white } as WindowButtonStyle,
    };
  }

  // The title bar's notification centre: its button row, dropdown and rows.
  createNotificationCenterStyles() {
    const tagBase: CSSProperties = {
      fontSize: 10,
      color: '#999',
      backgroundColor: '#f5f5f5',
      borderRadius: 4,
      padding: '1px 4px',
      flexShrink: 0,
    };
    return {
      // 150 px from the right: the width of the three window buttons.
      bar: { position: 'fixed', top: 0, right: 150, zIndex: 1000, display: 'flex', flexDirection: 'row' } as CSSProperties,
      button: (hovered: boolean): CSSProperties => ({
        width: 50,
        height: 32,
        border: 'none',
        outline: 'none',
        padding: 0,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        cursor: 'default',
        backgroundColor: hovered ? 'rgba(0, 0, 0, 0.05)' : 'transparent',
        transition: 'background-color 0.15s',
      }),
      // Its right edge lies 75 px right of the bar's with two buttons, 125 px with one.
      dropdown: (buttons: number): CSSProperties => ({
        position: 'absolute',
        top: 36,
        right: buttons >= 2 ? -75 : -125,
        width: 320,
        maxHeight: 450,
        backgroundColor: '#fff',
        border: '1px solid #f0f0f0',
        borderRadius: 8,
        boxShadow: '0 4px 16px rgba(0,0,0,0.12)',
        fontSize: 12,
        zIndex: 1001,
        overflow: 'hidden',
      }),
      list: { maxHeight: 410, overflowY: 'auto' } as CSSProperties,
      row: (hovered = false): CSSProperties => ({
        padding: '10px 12px',
        borderBottom: '1px solid #f5f5f5',
        backgroundColor: hovered ? '#f5f5f5' : undefined,
      }),
      rowHead: { display: 'flex', alignItems: 'center', gap: 6 } as CSSProperties,
      rowName: {
        flex: 1,
        minWidth: 0,
        fontWeight: 500,
        color: '#333',
        overflow: 'hidden',
        textOverflow: 'ellipsis',
        whiteSpace: 'nowrap',
      } as CSSProperties,
      tag: tagBase,
      remove: (hovered: boolean): CSSProperties => ({
        width: 20,
        height: 20,
        border: 'none',
        padding: 0,
        borderRadius: 4,
        flexShrink: 0,
        cursor: 'default',
        color: hovered ? '#ff4d4f' : '#999',
        backgroundColor: hovered ? 'rgba(255, 77, 79, 0.1)' : 'transparent',
      }),
      track: { height: 4, backgroundColor: '#f0f0f0', borderRadius: 2, marginTop: 8, overflow: 'hidden' } as CSSProperties,
      fill: (percentage: number): CSSProperties => ({
        height: '100%',
        width: `${Math.min(100, Math.max(0, percentage))}%`,
        backgroundColor: '#1890ff',
        transition: 'width 0.3s',
      }),
      numbers: { display: 'flex', justifyContent: 'space-between', marginTop: 4, color: '#666', fontSize: 11 } as CSSProperties,
      done: { marginTop: 6, color: '#52c41a', fontSize: 11 } as CSSProperties,
      failed: { marginTop: 6, color: '#ff4d4f', fontSize: 11, wordBreak: 'break-all' } as CSSProperties,
      detail: {
        marginTop: 4,
        color: '#666',
        fontSize: 11,
        overflow: 'hidden',
        textOverflow: 'ellipsis',
        whiteSpace: 'nowrap',
      } as CSSProperties,
      meta: { marginTop: 4, color: '#999', fontSize: 10 } as CSSProperties,
    };
  }
}
