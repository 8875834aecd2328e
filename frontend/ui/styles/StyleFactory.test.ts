import { describe, expect, it } from 'vitest';
import { StyleFactory, styleFactory } from './StyleFactory';

describe('styleFactory', () => {
  it('forwards the 36 creators of its groups', () => {
    const names = Object.keys(new StyleFactory()).filter((k) => k.startsWith('create'));
    expect(names).toHaveLength(36);
  });

  it.each([
    ['sm', '400px'],
    ['md', '500px'],
    ['lg', '600px'],
    ['xl', '600px'],
  ])('modal container %s is at most %s wide', (size, width) => {
    expect(styleFactory.createModalStyles().container(size).maxWidth).toBe(width);
  });

  it.each([
    [false, false, false, '#e0e0e0'],
    [true, false, true, '#4caf50'],
    [false, true, false, '#4caf50'],
    [true, true, true, '#4caf50'],
  ])('send button (busy=%s, text=%s, busy=%s) is %s', (a, b, c, colour) => {
    expect(styleFactory.createChatInputStyles().sendButton(a, b, c).backgroundColor).toBe(colour);
  });

  it('cursor records keep the arrow', () => {
    expect(styleFactory.createCursorStyles().pointer.cursor).toBe('default');
    expect(styleFactory.createIconButtonCursorStyles().cursor).toBe('pointer');
    expect(styleFactory.createIconButtonCursorStyles(true).cursor).toBe('not-allowed');
  });

  it('records are fresh on every call', () => {
    const a = styleFactory.createChatListStyles();
    const b = styleFactory.createChatListStyles();
    expect(a).toEqual(b);
    a.chatTitle.fontSize = '99px';
    expect(styleFactory.createChatListStyles().chatTitle.fontSize).toBe('14px');
  });

  it('layout decisions', () => {
    const w = styleFactory.createWindowControlStyles();
    expect(w.container).toMatchObject({ position: 'fixed', height: '32px', zIndex: 1000, WebkitAppRegion: 'drag' });
    expect(w.button).toMatchObject({ width: 50, height: 32, WebkitAppRegion: 'no-drag' });
    expect(w.closeButton).toEqual({ color: '#757575', hoverBackgroundColor: '#f44336', hoverColor: '#ffffff' });
    expect(w.minimizeButton.hoverBackgroundColor).toBe('rgba(0, 0, 0, 0.15)');
    const sb = styleFactory.createSidebarStyles();
    expect([sb.expandedContainer.width, sb.collapsedContainer.width]).toEqual(['210px', '0px']);
    expect(styleFactory.createToolbarStyles().container.width).toBe(48);
    expect(styleFactory.createModelGridStyles().container.gridTemplateColumns).toBe('repeat(8, 1fr)');
    expect(styleFactory.createGlobalStyles().animations.spin.keyframes).toContain('@keyframes spin');
  });
});
