import { styleFactory } from './styles/StyleFactory';
import { codeStyleManager } from './theme/CodeStyleManager';
import { cssDeclarations as declarations } from './styles/cssText';

// What inline styles cannot say goes into the head once, before the first render.

export function globalStyleSheet(): string {
  const g = styleFactory.createGlobalStyles();
  const sb = g.scrollbar;
  const plain = '*:not(.auto-hide-scrollbar)';
  return `* { ${declarations(g.reset)} }
html, body, #root { height: 100%; margin: 0; padding: 0; overflow: hidden; }
body { ${declarations(g.body)} }
${plain}::-webkit-scrollbar { width: ${sb.width}; height: ${sb.width}; }
${plain}::-webkit-scrollbar-track { background: ${sb.track}; }
${plain}::-webkit-scrollbar-thumb { background: ${sb.thumb.background}; border-radius: ${sb.thumb.borderRadius}; }
${plain}::-webkit-scrollbar-thumb:hover { background: ${sb.thumbHover.background}; }
${plain}::-webkit-scrollbar-button { display: none; }
.auto-hide-scrollbar { scrollbar-width: thin; scrollbar-color: transparent transparent; }
.auto-hide-scrollbar:hover { scrollbar-color: ${sb.thumb.background} transparent; }
.auto-hide-scrollbar::-webkit-scrollbar { width: ${sb.width}; height: ${sb.width}; }
.auto-hide-scrollbar::-webkit-scrollbar-track { background: transparent; }
.auto-hide-scrollbar::-webkit-scrollbar-thumb { background: transparent; border-radius: ${sb.thumb.borderRadius}; }
.auto-hide-scrollbar:hover::-webkit-scrollbar-thumb { background: ${sb.thumb.background}; }
.auto-hide-scrollbar::-webkit-scrollbar-button { display: none; }
`;
}

export function injectPageStyles(doc: Document = document): void {
  if (!doc.head.querySelector('style[data-global-animations]')) {
    const anim = styleFactory.createGlobalAnimationStyles();
    const el = doc.createElement('style');
    el.setAttribute('data-global-animations', 'true');
    el.textContent = `${anim.spin.keyframes}\n${anim.pulse.keyframes}\n`;
    doc.head.appendChild(el);
  }
  codeStyleManager.applyToPage();
  const global = doc.createElement('style');
  global.textContent = globalStyleSheet();
  doc.head.appendChild(global);
}
