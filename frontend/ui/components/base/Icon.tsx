import type { MouseEventHandler } from 'react';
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

const PAGE = '4,1 20,1 28,9 28,39 4,39';
const CORNER = '20,1 20,9 28,9';
// The page's outline with its 1-unit stroke, as one shape (the stroke's outer edge, mitred).
const PAGE_OUTER = '3.5,0.5 20.207,0.5 28.5,8.793 28.5,39.5 3.5,39.5';
const FOLDER = 'M10 4H4a2 2 0 0 0-2 2v12a2 2 0 0 0 2 2h16a2 2 0 0 0 2-2V8a2 2 0 0 0-2-2h-8z';
const SHADOW_FILL = 'rgba(0, 0, 0, 0.15)';

// The document icons' drop shadow (1px down, 1px blur, 15% black) drawn as a shape of the icon:
// a copy of the outline one pixel lower, under the icon. A CSS filter looks the same but is painted
// afresh for every tile on every frame, which made a grid of them scroll at a few frames a second;
// at a blur this small the copy differs from it only in single edge pixels, by a few levels of grey.

/** One pixel, in the units of a square icon whose view box is `viewHeight` high. */
const onePixel = (viewHeight: number, size: number) => viewHeight / Math.max(size, 1);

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
      <svg className={className} width={size} height={size} viewBox="0 0 32 40" data-icon={name} {...handlers}>
        <polygon points={PAGE_OUTER} transform={`translate(0 ${onePixel(40, size)})`} fill={SHADOW_FILL} data-shadow="" />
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
      <svg className={className} width={size} height={size} viewBox="0 0 24 24" data-icon={name} {...handlers}>
        <path d={FOLDER} transform={`translate(0 ${onePixel(24, size)})`} fill={SHADOW_FILL} data-shadow="" />
        <path d={FOLDER} fill="#FFC107" />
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
