// A component whose code is a part of its own, fetched the first time it is drawn, so the first
// screen neither parses nor runs it. Until the part has arrived the place stays empty.
import { lazy, Suspense, type ComponentType } from 'react';

export function loadedOnFirstUse<P extends object>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  const Part = lazy(async () => ({ default: await load() }));
  return function LoadedOnFirstUse(props: P) {
    return (
      <Suspense fallback={null}>
        <Part {...props} />
      </Suspense>
    );
  };
}
