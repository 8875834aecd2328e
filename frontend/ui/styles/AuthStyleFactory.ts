import type { CSSProperties } from 'react';
import { ThemedFactory } from './ThemedFactory';

// Records of the models page's forms.
export class AuthStyleFactory extends ThemedFactory {
  createFormStyles() {
    const c = this.utils.getTheme().colors;
    return {
      container: { display: 'flex', flexDirection: 'column', gap: '30px', padding: '20px 20px 24px' } as CSSProperties,
      formGroup: { display: 'flex', flexDirection: 'column', gap: '4px' } as CSSProperties,
      inputContainer: {
        display: 'flex',
        flexDirection: 'row',
        alignItems: 'center',
        position: 'relative',
        border: `1px solid ${c.borderMedium}`,
        borderRadius: '6px',
        backgroundColor: c.white,
        overflow: 'hidden',
      } as CSSProperties,
      prefixContainer: { display: 'flex', alignItems: 'center', position: 'relative' } as CSSProperties,
      prefixText: { padding: '8px 12px', fontSize: '14px', color: c.text.secondary } as CSSProperties,
      divider: {
        position: 'absolute',
        right: 0,
        top: '50%',
        transform: 'translateY(-50%)',
        width: '1px',
        height: '20px',
        backgroundColor: c.borderMedium,
        zIndex: 1,
      } as CSSProperties,
      input: {
        flex: 1,
        border: 'none',
        borderRadius: 0,
        padding: '8px 12px',
        outline: 'none',
        fontSize: '14px',
        background: 'transparent',
        color: c.text.primary,
      } as CSSProperties,
      errorText: { color: c.error, fontSize: '12px', marginTop: '4px', marginLeft: '12px' } as CSSProperties,
      buttonContainer: { display: 'flex', flexDirection: 'row', position: 'relative' } as CSSProperties,
      getCodeButton: {
        width: '52px',
        height: '36px',
        border: 'none',
        borderRadius: 0,
        padding: '8px 12px',
        backgroundColor: c.white,
        fontSize: '13px',
        color: c.text.secondary,
        fontWeight: '400',
        whiteSpace: 'nowrap',
        textAlign: 'center',
        cursor: 'pointer',
        transition: 'all 0.2s ease',
      } as CSSProperties,
      getCodeButtonDisabled: { color: c.text.secondary, cursor: 'not-allowed' } as CSSProperties,
      buttonGroup: { display: 'flex', justifyContent: 'center', gap: '20px', marginTop: '20px' } as CSSProperties,
      button: { width: '120px', minWidth: '120px' } as CSSProperties,
    };
  }
}
