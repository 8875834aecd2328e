import { defaultTheme, type Theme } from '../theme/defaultTheme';
import { ThemeService } from '../theme/ThemeService';
import type { CSSProperties } from 'react';

// Common ground of the themed style groups: a ThemeService over the group's theme.
export abstract class ThemedFactory {
  readonly utils: ThemeService;

  constructor(theme: Theme = defaultTheme) {
    this.utils = new ThemeService(theme);
  }

  protected get c() {
    return this.utils.getTheme().colors;
  }

  createScrollableContainer() {
    return this.utils.createScrollableContainer();
  }
}

/** One line of text cut with an ellipsis. */
export const ellipsisLine: CSSProperties = { whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis' };
