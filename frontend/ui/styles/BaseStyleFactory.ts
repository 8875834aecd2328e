import type { CSSProperties } from 'react';
import { ThemedFactory } from './ThemedFactory';
import type { StyleRecord } from '../theme/styleTypes';

export type ComponentSize = 'sm' | 'md' | 'lg';
const BUTTON_FONT = '-apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, sans-serif';

// Records for the kit's own pieces and the page-wide sheet.
export class BaseStyleFactory extends ThemedFactory {
  private border(): string {
    return `1px solid ${this.c.border}`;
  }

  createButtonStyles() {
    const c = this.c;
    return {
      base: {
        display: 'inline-flex',
        alignItems: 'center',
        justifyContent: 'center',
        fontFamily: BUTTON_FONT,
        fontWeight: 500,
        borderRadius: this.utils.borderRadius('sm'),
        border: 'none',
        outline: 'none',
        cursor: 'default',
        transition: 'all 0.2s ease',
        userSelect: 'none',
        whiteSpace: 'nowrap',
      } as CSSProperties,
      variants: {
        primary: { backgroundColor: c.success, color: c.white, ':hover': { backgroundColor: c.successDark } } as StyleRecord,
        secondary: {
          backgroundColor: c.background.default,
          color: c.text.primary,
          border: this.border(),
          ':hover': { backgroundColor: c.border },
        } as StyleRecord,
        ghost: {
          backgroundColor: 'transparent',
          color: c.disabled,
          ':hover': { backgroundColor: c.background.default },
        } as StyleRecord,
      },
      sizes: {
        sm: { padding: '6px 12px', fontSize: '13px', height: '32px' } as CSSProperties,
        md: { padding: '8px 16px', fontSize: '14px', height: '40px' } as CSSProperties,
        lg: { padding: '12px 20px', fontSize: '16px', height: '48px' } as CSSProperties,
      },
      disabled: { opacity: 0.5, cursor: 'not-allowed' } as CSSProperties,
    };
  }

  createInputStyles() {
    const c = this.c;
    return {
      container: { display: 'flex', flexDirection: 'column', width: '100%' } as CSSProperties,
      base: {
        width: '100%',
        padding: '8px 20px',
        borderRadius: '10px',
        border: this.border(),
        fontSize: '14px',
        lineHeight: 1.5,
        transition: 'all 0.3s ease',
        backgroundColor: c.background.paper,
        color: c.text.primary,
      } as CSSProperties,
      focused: { borderColor: c.border } as CSSProperties,
      hovered: { borderColor: c.border } as CSSProperties,
      disabled: { backgroundColor: c.background.default, opacity: 0.6, cursor: 'not-allowed' } as CSSProperties,
      error: { borderColor: c.error, boxShadow: `0 0 0 2px ${c.error}33` } as CSSProperties,
      errorMessage: { fontSize: '12px', color: c.error, marginTop: '4px', lineHeight: 1.4 } as CSSProperties,
    };
  }

  createModalStyles() {
    const c = this.c;
    return {
      backdrop: {
        position: 'fixed',
        top: 0,
        left: 0,
        right: 0,
        bottom: 0,
        backgroundColor: c.overlay.backdrop,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        zIndex: 50,
      } as CSSProperties,
      container: (size: string): CSSProperties => ({
        backgroundColor: c.background.paper,
        borderRadius: this.utils.borderRadius('md'),
        boxShadow: `0 10px 25px ${c.overlay.shadow}`,
        width: '100%',
        maxWidth: size === 'sm' ? '400px' : size === 'md' ? '500px' : '600px',
        margin: '0 1rem',
        display: 'flex',
        flexDirection: 'column',
      }),
      content: { padding: 0, display: 'flex', flexDirection: 'column', alignItems: 'center', justifyContent: 'center' } as CSSProperties,
      header: {
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'space-between',
        padding: '24px',
        borderBottom: this.border(),
      } as CSSProperties,
      title: { fontSize: '18px', fontWeight: 500, margin: 0 } as CSSProperties,
      closeButton: {
        color: c.text.secondary,
        fontSize: '24px',
        lineHeight: 1,
        cursor: 'default',
        border: 'none',
        background: 'none',
        padding: '4px',
        borderRadius: this.utils.borderRadius('sm'),
        transition: 'color 0.2s',
      } as CSSProperties,
      closeButtonHover: { color: c.text.primary } as CSSProperties,
    };
  }

  createIconButtonStyles() {
    const c = this.c;
    const b = this.createButtonStyles();
    const { border: _border, ...secondary } = b.variants.secondary;
    void _border;
    return {
      base: { ...b.base, borderRadius: '4px' } as CSSProperties,
      variants: {
        primary: { backgroundColor: c.primary, color: c.white, ':hover': { backgroundColor: c.primaryDark } } as StyleRecord,
        secondary: secondary as StyleRecord,
        ghost: b.variants.ghost,
      },
      sizes: {
        sm: { padding: '6px' } as CSSProperties,
        md: { padding: '8px' } as CSSProperties,
        lg: { padding: '12px' } as CSSProperties,
      },
      disabled: { opacity: 0.5, cursor: 'not-allowed' } as CSSProperties,
    };
  }

  createIconButtonCursorStyles(disabled = false): CSSProperties {
    return { cursor: disabled ? 'not-allowed' : 'pointer' };
  }

  createAvatarStyles() {
    const c = this.c;
    return {
      container: {
        flexShrink: 0,
        borderRadius: '8px',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        overflow: 'hidden',
      } as CSSProperties,
      user: { backgroundColor: c.border, color: c.text.tertiary } as CSSProperties,
      ai: { backgroundColor: c.background.paper, color: c.text.tertiary } as CSSProperties,
      size: {
        sm: { width: '32px', height: '32px' } as CSSProperties,
        md: { width: '40px', height: '40px' } as CSSProperties,
        lg: { width: '48px', height: '48px' } as CSSProperties,
      },
      iconSize: { sm: 32, md: 40, lg: 48 },
    };
  }

  createNewModelFormStyles() {
    return {
      container: { display: 'flex', flexDirection: 'column', gap: '24px', alignItems: 'center' } as CSSProperties,
      formGroup: {
        display: 'flex',
        flexDirection: 'column',
        gap: '4px',
        width: '100%',
        maxWidth: '400px',
        margin: '0 auto',
      } as CSSProperties,
      label: { fontSize: '14px', fontWeight: 500 } as CSSProperties,
      input: this.utils.createInputStyle(),
      buttonGroup: { display: 'flex', justifyContent: 'center', gap: '20px', marginTop: '24px' } as CSSProperties,
      button: { width: '120px', minWidth: '120px' } as CSSProperties,
      errorText: { fontSize: '12px', color: this.c.error, padding: '0 8px' } as CSSProperties,
    };
  }

  createInteractiveButtonBase() {
    return {
      base: {
        width: 36,
        height: 36,
        borderRadius: '6px',
        cursor: 'default',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        backgroundColor: 'transparent',
        transition: 'background-color 0.2s ease',
      } as CSSProperties,
      hover: { backgroundColor: this.c.hover } as CSSProperties,
    };
  }

  createCursorStyles() {
    return {
      default: { cursor: 'default' } as CSSProperties,
      pointer: { cursor: 'default' } as CSSProperties,
      notAllowed: { cursor: 'not-allowed' } as CSSProperties,
      text: { cursor: 'text' } as CSSProperties,
      wait: { cursor: 'wait' } as CSSProperties,
    };
  }

  createGlobalAnimationStyles() {
    return {
      spin: {
        keyframes: '@keyframes spin { 0% { transform: rotate(0deg); } 100% { transform: rotate(360deg); } }',
      },
      pulse: {
        keyframes: '@keyframes pulse { 0%, 100% { transform: scale(1); opacity: 0.6; } 50% { transform: scale(1.2); opacity: 1; } }',
      },
    };
  }

  createGlobalResetStyle(): CSSProperties {
    return { margin: 0, padding: 0, boxSizing: 'border-box' };
  }

  createBodyStyle(): CSSProperties {
    return {
      fontFamily: '-apple-system, BlinkMacSystemFont, "Segoe UI", "Roboto", sans-serif',
      lineHeight: 1.5,
      color: this.c.text.primary,
      backgroundColor: this.c.background.default,
    };
  }

  createScrollbarStyles() {
    return {
      width: '6px',
      track: 'transparent',
      thumb: { background: this.c.overlay.scrollbar, borderRadius: '3px' },
      thumbHover: { background: this.c.overlay.scrollbarHover },
    };
  }

  createScrollableContainer() {
    return this.utils.createScrollableContainer();
  }

  createGlobalStyles() {
    return {
      reset: this.createGlobalResetStyle(),
      body: this.createBodyStyle(),
      scrollbar: this.createScrollbarStyles(),
      animations: this.createGlobalAnimationStyles(),
    };
  }
}
