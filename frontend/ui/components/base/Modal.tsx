import type { ReactNode } from 'react';
import { styleFactory } from '../../styles/StyleFactory';
import { useHover } from './useHover';

export interface ModalProps {
  isOpen: boolean;
  onClose: () => void;
  title?: string;
  children?: ReactNode;
  size?: 'sm' | 'md' | 'lg';
}

export function Modal({ isOpen, onClose, title, children, size = 'md' }: ModalProps) {
  const close = useHover();
  if (!isOpen) return null;
  const s = styleFactory.createModalStyles();
  return (
    <div
      style={s.backdrop}
      data-testid="modal-backdrop"
      onClick={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div style={s.container(size)} role="dialog">
        {title ? (
          <div style={s.header}>
            <h3 style={s.title}>{title}</h3>
            <button
              type="button"
              style={{ ...s.closeButton, ...(close.isHovered ? s.closeButtonHover : {}) }}
              onClick={onClose}
              {...close.bind}
            >
              ×
            </button>
          </div>
        ) : null}
        <div style={s.content}>{children}</div>
      </div>
    </div>
  );
}
