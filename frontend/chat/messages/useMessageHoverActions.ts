import { useCallback, useEffect, useRef, useState } from 'react';

const HIDE_DELAY_MS = 500;

// The action row stays a moment after the pointer leaves, so it can be reached from the bubble.
export function useMessageHoverActions() {
  const [showActions, setShowActions] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const clear = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
  };

  const onMouseEnter = useCallback(() => {
    clear();
    setShowActions(true);
  }, []);

  const onMouseLeave = useCallback(() => {
    clear();
    timer.current = setTimeout(() => {
      timer.current = null;
      setShowActions(false);
    }, HIDE_DELAY_MS);
  }, []);

  useEffect(() => clear, []);

  return { showActions, onMouseEnter, onMouseLeave };
}
