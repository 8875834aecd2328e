import type { CSSProperties } from 'react';
import { defaultTheme, type OverlayKey, type RadiusKey, type SpacingKey, type Theme } from './defaultTheme';
import type { StyleRecord } from './styleTypes';

// Small accessor over a theme, plus a few ready-made records.
export class ThemeService {
  constructor(private readonly theme: Theme = defaultTheme) {}

  getTheme(): Theme {
    return this.theme;
  }

  /** "group.key" looks inside a group; unknown flat names and bare group names give the primary colour. */
  color(name: string): string | undefined {
    const colors = this.theme.colors as unknown as Record<string, unknown>;
    const primary = this.theme.colors.primary;
    const dot = name.indexOf('.');
    if (dot >= 0) {
      const group = colors[name.slice(0, dot)];
      if (group && typeof group === 'object') {
        const v = (group as Record<string, unknown>)[name.slice(dot + 1)];
        return typeof v === 'string' ? v : undefined;
      }
      return primary;
    }
    const v = colors[name];
    return typeof v === 'string' ? v : primary;
  }

  spacing(key: SpacingKey): string {
    return this.theme.spacing[key];
  }

  borderRadius(key: RadiusKey): string {
    return this.theme.borderRadius[key];
  }

  overlay(key: OverlayKey): string {
    return this.theme.colors.overlay[key];
  }

  createInputStyle(): StyleRecord {
    const primary = this.theme.colors.primary;
    return {
      width: '100%',
      padding: `${this.spacing('sm')} ${this.spacing('md')}`,
      borderRadius: this.borderRadius('sm'),
      border: `1px solid ${this.theme.colors.border}`,
      outline: 'none',
      fontSize: '14px',
      transition: 'all 0.3s ease',
      ':focus': {
        borderColor: primary,
        boxShadow: `0 0 0 2px ${primary}33`,
      },
    };
  }

  createGridLayout(columns = 2, gap = '16px'): CSSProperties {
    return { display: 'grid', gridTemplateColumns: `repeat(${columns}, 1fr)`, gap };
  }

  createAutoFitGridLayout(track = 'minmax(100px, 1fr)', gap = '16px'): CSSProperties {
    return { display: 'grid', gridTemplateColumns: `repeat(auto-fit, ${track})`, gap };
  }

  createScrollableContainer(): { vertical: CSSProperties; auto: CSSProperties; hidden: CSSProperties } {
    return {
      vertical: { flex: 1, overflowY: 'auto', overflowX: 'hidden', minHeight: 0 },
      auto: { flex: 1, overflow: 'auto', minHeight: 0 },
      hidden: { flex: 1, overflow: 'hidden', minHeight: 0 },
    };
  }
}

export const themeService = new ThemeService(defaultTheme);
