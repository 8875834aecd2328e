import { styleFactory } from '../../styles/StyleFactory';
import type { WindowButtonStyle } from '../../styles/LayoutStyleFactory';
import { useWindowControls, type WindowButtonKey } from './useWindowControls';

// The frameless window's 32-px title strip: drag region plus the three window buttons.
export function WindowControls() {
  const w = useWindowControls();
  const s = styleFactory.createWindowControlStyles();
  const buttons: Array<{ key: WindowButtonKey; label: string; look: WindowButtonStyle; onClick: () => void }> = [
    { key: 'minimize', label: '−', look: s.minimizeButton, onClick: w.handleMinimize },
    { key: 'maximize', label: '□', look: s.maximizeButton, onClick: w.handleMaximize },
    { key: 'close', label: '×', look: s.closeButton, onClick: w.handleClose },
  ];
  return (
    <div style={s.container} data-corvane-drag="" data-testid="title-bar">
      <div style={s.buttonContainer} data-corvane-drag="no-drag">
        {buttons.map((b) => {
          const hovered = w.hoveredButton === b.key;
          return (
            <button
              key={b.key}
              type="button"
              data-window-button={b.key}
              data-corvane-drag="no-drag"
              style={{
                ...s.button,
                color: hovered ? b.look.hoverColor : b.look.color,
                backgroundColor: hovered ? b.look.hoverBackgroundColor : 'transparent',
              }}
              onMouseEnter={() => w.handleMouseEnter(b.key)}
              onMouseLeave={w.handleMouseLeave}
              onClick={b.onClick}
            >
              {b.label}
            </button>
          );
        })}
      </div>
    </div>
  );
}
