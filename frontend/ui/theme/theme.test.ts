import { describe, expect, it } from 'vitest';
import { CodeStyleManager, codeStyleManager } from './CodeStyleManager';
import { defaultTheme } from './defaultTheme';
import { ThemeService, themeService } from './ThemeService';

describe('ThemeService.color', () => {
  it.each([
    ['success', '#4caf50'],
    ['tertiary', '#fcfcfc'],
    ['background.paper', '#f1f1f1'],
    ['text.secondary', '#757575'],
    ['overlay.scrollbarHover', 'rgba(0, 0, 0, 0.4)'],
    ['nope', '#1976d2'],
    ['overlay', '#1976d2'],
    ['success.dark', '#1976d2'],
    ['background.missing', undefined],
  ])('%s → %s', (name, expected) => {
    expect(themeService.color(name)).toBe(expected);
  });

  it('serves the other token groups', () => {
    expect(themeService.spacing('md')).toBe('20px');
    expect(themeService.borderRadius('md')).toBe('8px');
    expect(themeService.overlay('backdrop')).toBe('rgba(0, 0, 0, 0.5)');
    expect(themeService.getTheme()).toBe(defaultTheme);
  });
});

describe('ThemeService records', () => {
  const t = new ThemeService();
  it('grids', () => {
    expect(t.createGridLayout()).toEqual({ display: 'grid', gridTemplateColumns: 'repeat(2, 1fr)', gap: '16px' });
    expect(t.createGridLayout(8, '12px')).toEqual({ display: 'grid', gridTemplateColumns: 'repeat(8, 1fr)', gap: '12px' });
    expect(t.createAutoFitGridLayout().gridTemplateColumns).toBe('repeat(auto-fit, minmax(100px, 1fr))');
  });
  it('input record carries its focus halo', () => {
    const r = t.createInputStyle();
    expect(r.padding).toBe('8px 20px');
    expect(r[':focus']).toEqual({ borderColor: '#1976d2', boxShadow: '0 0 0 2px #1976d233' });
  });
  it('builds new objects on every call', () => {
    const a = t.createScrollableContainer();
    a.vertical.flex = 9;
    expect(t.createScrollableContainer().vertical.flex).toBe(1);
  });
});

describe('CodeStyleManager', () => {
  it('is a singleton', () => {
    expect(CodeStyleManager.getInstance()).toBe(CodeStyleManager.getInstance());
    expect(codeStyleManager).toBe(CodeStyleManager.getInstance());
  });

  it('applyToPage leaves exactly one sheet in the head', () => {
    codeStyleManager.applyToPage();
    codeStyleManager.applyToPage();
    const sheets = document.head.querySelectorAll('#code-styles-dynamic');
    expect(sheets).toHaveLength(1);
    expect(sheets[0].textContent).toBe(codeStyleManager.getCSSStyles());
  });

  it('sheet keeps rule order so later token colours win over the inherit rule', () => {
    const css = codeStyleManager.getCSSStyles();
    expect(css.startsWith('/*')).toBe(true);
    const inherit = css.indexOf('color: inherit !important');
    const keyword = css.indexOf('color: #d73a49 !important');
    expect(inherit).toBeGreaterThan(0);
    expect(keyword).toBeGreaterThan(inherit);
    expect(css).toContain('pre code { margin: 0 !important; padding: 0 !important; display: block !important; }');
  });

  it('inline code record uses the monospace stack and the code colour', () => {
    const { inlineCode, codeBlockContent } = codeStyleManager.getReactStyles();
    expect(inlineCode.fontFamily).toBe('"SFMono-Regular", "Consolas", "Liberation Mono", "Menlo", monospace');
    expect(inlineCode.color).toBe('#333333');
    expect(codeBlockContent.maxHeight).toBe('500px');
  });
});
