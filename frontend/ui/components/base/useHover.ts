import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

export interface HoverOptions {
  delay?: number;
  onEnter?: () => void;
  onLeave?: () => void;
}

// Hover state with an optional enter delay; spread `bind` onto the element.
export function useHover(options?: HoverOptions) {
  const [isHovered, setIsHovered] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const onMouseEnter = useCallback(() => {
    const delay = options?.delay ?? 0;
    if (delay > 0) {
      if (timer.current) clearTimeout(timer.current);
      timer.current = setTimeout(() => {
        timer.current = null;
        setIsHovered(true);
        options?.onEnter?.();
      }, delay);
    } else {
      setIsHovered(true);
      options?.onEnter?.();
    }
  }, [options]);

  const onMouseLeave = useCallback(() => {
    if (timer.current) {
      clearTimeout(timer.current);
      timer.current = null;
    }
    setIsHovered(false);
    options?.onLeave?.();
  }, [options]);

  // A timer left pending by an unmounted element must not set state.
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );

  const bind = useMemo(() => ({ onMouseEnter, onMouseLeave }), [onMouseEnter, onMouseLeave]);
  return { isHovered, bind };
}
