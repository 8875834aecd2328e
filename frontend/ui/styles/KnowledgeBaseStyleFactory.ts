import type { CSSProperties } from 'react';

// Records of knowledge document tiles; literal values only.
export class KnowledgeBaseStyleFactory {
  createDocumentItemStyles() {
    return {
      container: {
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        width: '100%',
        minWidth: '60px',
        maxWidth: '80px',
        gap: '4px',
        cursor: 'default',
      } as CSSProperties,
      containerHovered: { backgroundColor: '#e0e0e0', borderRadius: '6px' } as CSSProperties,
      iconContainer: {
        position: 'relative',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        fontSize: '50px',
        marginTop: '8px',
      } as CSSProperties,
      selectedIndicator: {
        position: 'absolute',
        top: '-6px',
        right: '-6px',
        width: '18px',
        height: '18px',
        borderRadius: '50%',
        backgroundColor: '#22c55e',
        border: '2px solid white',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        boxShadow: '0 2px 4px rgba(0, 0, 0, 0.1)',
      } as CSSProperties,
      cardInputField: {
        fontSize: '13px',
        fontWeight: 500,
        textAlign: 'center',
        width: '100%',
        border: '1px solid #a0a0a0',
        borderRadius: '4px',
        padding: '3px 6px',
        outline: 'none',
      } as CSSProperties,
      cardTitleText: {
        fontSize: '11px',
        fontWeight: 500,
        color: '#757575',
        textAlign: 'center',
        width: '100%',
        whiteSpace: 'nowrap',
        overflow: 'hidden',
        textOverflow: 'ellipsis',
      } as CSSProperties,
    };
  }
}
