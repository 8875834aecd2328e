import type { CSSProperties } from 'react';
import { ThemedFactory } from './ThemedFactory';

// Records of grids of cards (models page, knowledge views).
export class ModelsStyleFactory extends ThemedFactory {
  createModelGridStyles() {
    return {
      container: this.utils.createGridLayout(8, '12px'),
      responsive: {
        tablet: { gridTemplateColumns: 'repeat(3, 1fr)' } as CSSProperties,
        mobile: { gridTemplateColumns: 'repeat(2, 1fr)' } as CSSProperties,
      },
    };
  }

  createModelContainerStyles() {
    return {
      wrapper: { height: '100%', display: 'flex', flexDirection: 'column' } as CSSProperties,
      content: { flex: 1, overflow: 'auto', minHeight: 0, padding: '30px 20px 20px' } as CSSProperties,
    };
  }

  private wrapper(): CSSProperties {
    return {
      display: 'flex',
      flexDirection: 'column',
      alignItems: 'center',
      width: '70px',
      gap: '4px',
      cursor: 'default',
    };
  }

  private nameBelowCard(): CSSProperties {
    return {
      fontSize: '12px',
      fontWeight: 500,
      color: this.c.text.primary,
      textAlign: 'center',
      lineHeight: 1.2,
      wordBreak: 'break-word',
      width: '100%',
    };
  }

  createModelItemStyles() {
    const c = this.c;
    return {
      wrapper: this.wrapper(),
      wrapperHovered: { backgroundColor: '#e0e0e0', borderRadius: '6px' } as CSSProperties,
      container: {
        width: '55px',
        height: '55px',
        padding: 0,
        marginTop: '8px',
        borderRadius: '12px',
        transition: 'all 0.2s ease',
        cursor: 'default',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        boxSizing: 'border-box',
        backgroundColor: c.white,
        border: `1px solid ${c.border}`,
      } as CSSProperties,
      containerRelative: { position: 'relative' } as CSSProperties,
      content: { width: '100%', height: '100%', display: 'flex', alignItems: 'center', justifyContent: 'center' } as CSSProperties,
      nameBelowCard: this.nameBelowCard(),
    };
  }

  createNewModelsStyles() {
    return {
      wrapper: this.wrapper(),
      container: {
        width: '55px',
        height: '55px',
        borderRadius: '12px',
        border: '2px dashed #d1d5db',
        backgroundColor: 'transparent',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        boxSizing: 'border-box',
      } as CSSProperties,
      content: {
        fontSize: '24px',
        color: '#9ca3af',
        fontWeight: 200,
        lineHeight: 1,
        fontFamily: 'system-ui, -apple-system, sans-serif',
      } as CSSProperties,
      nameBelowCard: this.nameBelowCard(),
    };
  }
}
