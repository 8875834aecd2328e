// The one token object every style record is built from.
export const defaultTheme = {
  colors: {
    primary: '#1976d2',
    secondary: '#dc004e',
    success: '#4caf50',
    error: '#f44336',
    white: '#ffffff',
    primaryDark: '#1565c0',
    successDark: '#388e3c',
    border: '#e0e0e0',
    borderLight: '#93C5FD',
    borderFocus: '#3B82F6',
    borderLightGray: '#ddd',
    borderMedium: '#d1d5db',
    hover: '#e5e5e5',
    hoverLight: '#f0f0f0',
    disabled: '#616161',
    online: '#4CAF50',
    tertiary: '#fcfcfc',
    background: {
      paper: '#f1f1f1',
      default: '#f5f5f5',
    },
    text: {
      primary: '#000000',
      secondary: '#757575',
      tertiary: '#888888',
    },
    overlay: {
      backdrop: 'rgba(0, 0, 0, 0.5)',
      shadow: 'rgba(0, 0, 0, 0.15)',
      border: 'rgba(0, 0, 0, 0.05)',
      hover: 'rgba(0, 0, 0, 0.15)',
      scrollbar: 'rgba(0, 0, 0, 0.2)',
      scrollbarHover: 'rgba(0, 0, 0, 0.4)',
    },
  },
  spacing: {
    xs: '4px',
    sm: '8px',
    md: '20px',
    lg: '24px',
  },
  borderRadius: {
    sm: '4px',
    md: '8px',
  },
};

export type Theme = typeof defaultTheme;
export type SpacingKey = keyof Theme['spacing'];
export type RadiusKey = keyof Theme['borderRadius'];
export type OverlayKey = keyof Theme['colors']['overlay'];
