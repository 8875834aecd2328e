// The title bar's notification centre: a button per source with rows, and one dropdown listing them all.
// Which sources there are is the root's list.
import { useEffect, useRef, useState } from 'react';
import { afterFirstPaint } from '../../../data/app/firstPaint';
import { styleFactory } from '../../styles/StyleFactory';
import type { NotificationSource } from './notificationSource';

/** The centre over a fixed list of sources (the list must not change while mounted). */
export function NotificationCenterView({ sources }: { sources: readonly NotificationSource[] }) {
  const [open, setOpen] = useState(false);
  const [hovered, setHovered] = useState<string | null>(null);
  const root = useRef<HTMLDivElement>(null);
  // One hook call per source, always the same sources in the same order.
  const shown = sources.filter((source) => source.useHasRows());

  useEffect(() => {
    // No source has rows before the first screen is drawn; they start listening after it.
    let live = true;
    let stops: (() => void)[] = [];
    afterFirstPaint(() => {
      if (live) stops = sources.map((source) => source.start());
    });
    return () => {
      live = false;
      stops.forEach((stop) => stop());
    };
  }, [sources]);

  useEffect(() => {
    if (!open) return;
    const onPress = (e: MouseEvent) => {
      if (root.current && !root.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [open]);

  if (shown.length === 0) return null;
  const s = styleFactory.layout.createNotificationCenterStyles();
  const close = () => setOpen(false);
  return (
    <div ref={root} style={s.bar} data-corvane-drag="no-drag" data-testid="notification-center">
      {shown.map((source) => (
        <button
          key={source.key}
          type="button"
          title={source.button.title}
          style={s.button(hovered === source.key)}
          onMouseEnter={() => setHovered(source.key)}
          onMouseLeave={() => setHovered(null)}
          onClick={() => setOpen((o) => !o)}
          data-testid={`notification-button-${source.key}`}
        >
          {source.button.icon}
        </button>
      ))}
      {open && (
        <div style={s.dropdown(shown.length)} data-testid="notification-dropdown">
          <div style={s.list} className="auto-hide-scrollbar">
            {sources.map((source) => (
              <source.Rows key={source.key} onClose={close} />
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
