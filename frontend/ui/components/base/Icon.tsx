import type { CSSProperties, MouseEventHandler } from 'react';
import { iconPaths, OUTLINED_BY_DEFAULT } from './iconPaths';

export interface IconProps {
  name: string;
  className?: string;
  size?: number;
  color?: string;
  variant?: 'auto' | 'filled' | 'outlined';
  strokeWidth?: number;
  onClick?: MouseEventHandler<SVGSVGElement>;
  onMouseEnter?: MouseEventHandler<SVGSVGElement>;
  onMouseLeave?: MouseEventHandler<SVGSVGElement>;
}

const DOC_SHADOW: CSSProperties = { filter: 'drop-shadow(0px 1px 1px rgba(0, 0, 0, 0.15))' };
const PAGE = '4,1 20,1 28,9 28,39 4,39';
const CORNER = '20,1 20,9 28,9';

export function Icon({
  name,
  className = '',
  size = 16,
  color = 'currentColor',
  variant = 'auto',
  strokeWidth = 2,
  onClick,
  onMouseEnter,
  onMouseLeave,
}: IconProps) {
  if (!(name in iconPaths)) return null;
  const handlers = { onClick, onMouseEnter, onMouseLeave };

  if (name === 'document-txt' || name === 'document-docx' || name === 'document-task') {
    const label =
      name === 'document-docx'
        ? { text: 'W', fill: '#2B579A', size: 18 }
        : name === 'document-txt'
          ? { text: 'TXT', fill: '#5C6BC0', size: 10 }
          : { text: 'Task', fill: '#FFC107', size: 10 };
    return (
      <svg
        className={className}
        width={size}
        height={size}
        viewBox="0 0 32 40"
        style={DOC_SHADOW}
        data-icon={name}
        {...handlers}
      >
        <polygon points={PAGE} fill="#ffffff" stroke="#E0E0E0" strokeWidth={1} />
        <polygon points={CORNER} fill="#E8E8E8" />
        {name === 'document-task' ? <polygon points={CORNER} fill="#FFC107" opacity={0.3} /> : null}
        <text
          x={16}
          y={29}
          textAnchor="middle"
          fontFamily="Arial, sans-serif"
          fontWeight="bold"
          fontSize={label.size}
          fill={label.fill}
          letterSpacing={name === 'document-task' ? -0.5 : undefined}
        >
          {label.text}
        </text>
      </svg>
    );
  }

  if (name === 'document-folder') {
    return (
      <svg className={className} width={size} height={size} viewBox="0 0 24 24" style={DOC_SHADOW} data-icon={name} {...handlers}>
        <path d="M10 4H4a2 2 0 0 0-2 2v12a2 2 0 0 0 2 2h16a2 2 0 0 0 2-2V8a2 2 0 0 0-2-2h-8z" fill="#FFC107" />
      </svg>
    );
  }

  const outlined = variant === 'outlined' || (variant === 'auto' && OUTLINED_BY_DEFAULT.has(name));
  return (
    <svg
      className={className}
      width={size}
      height={size}
      viewBox="0 0 24 24"
      style={{ color }}
      data-icon={name}
      data-variant={outlined ? 'outlined' : 'filled'}
      {...handlers}
    >
      <path
        d={iconPaths[name]}
        fillRule="evenodd"
        fill={outlined ? 'none' : 'currentColor'}
        stroke={outlined ? 'currentColor' : 'none'}
        strokeWidth={outlined ? strokeWidth : undefined}
        strokeLinecap="round"
        strokeLinejoin="round"
      />
    </svg>
  );
}
