import type { CSSProperties, MouseEventHandler, ReactNode } from 'react';
import { styleFactory } from '../../styles/StyleFactory';
import type { StyleRecord } from '../../theme/styleTypes';
import { mergeStyles } from '../../theme/styleTypes';
import { useHover } from './useHover';

export interface ButtonProps {
  children?: ReactNode;
  variant?: 'primary' | 'secondary' | 'ghost';
  size?: 'sm' | 'md' | 'lg';
  disabled?: boolean;
  onClick?: MouseEventHandler<HTMLButtonElement>;
  className?: string;
  style?: StyleRecord;
  type?: 'button' | 'submit' | 'reset';
}

/** Order: base, variant, size, disabled, variant hover, caller's style, caller's hover. */
export function buttonStyle(
  variant: NonNullable<ButtonProps['variant']>,
  size: NonNullable<ButtonProps['size']>,
  disabled: boolean,
  hovered: boolean,
  style?: StyleRecord,
): CSSProperties {
  const s = styleFactory.createButtonStyles();
  const v = s.variants[variant];
  const live = hovered && !disabled;
  return mergeStyles(s.base, v, s.sizes[size], disabled && s.disabled, live && v[':hover'], style, live && style?.[':hover']);
}

export function Button({
  children,
  variant = 'primary',
  size = 'md',
  disabled = false,
  onClick,
  className,
  style,
  type = 'button',
}: ButtonProps) {
  const { isHovered, bind } = useHover();
  return (
    <button
      type={type}
      className={className}
      disabled={disabled}
      onClick={onClick}
      style={buttonStyle(variant, size, disabled, isHovered, style)}
      {...bind}
    >
      {children}
    </button>
  );
}
