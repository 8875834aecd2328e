import { useCallback, useState } from 'react';
import { getCurrentWindow, hasInternals } from '../../../bridge';
import { createLogger } from '../../../data/logging/logger';

export type WindowButtonKey = 'minimize' | 'maximize' | 'close';

const log = createLogger('WindowControls');

// Outside the host's web view the buttons do nothing.
function run(action: () => Promise<void>) {
  if (!hasInternals()) return;
  action().catch((error) => log.error('Window action failed:', error));
}

export function useWindowControls() {
  const [hoveredButton, setHovered] = useState<WindowButtonKey | null>(null);
  const handleMinimize = useCallback(() => run(() => getCurrentWindow().minimize()), []);
  const handleMaximize = useCallback(() => run(() => getCurrentWindow().toggleMaximize()), []);
  const handleClose = useCallback(() => run(() => getCurrentWindow().close()), []);
  const handleMouseEnter = useCallback((key: WindowButtonKey) => setHovered(key), []);
  const handleMouseLeave = useCallback(() => setHovered(null), []);
  return { hoveredButton, handleMinimize, handleMaximize, handleClose, handleMouseEnter, handleMouseLeave };
}
