import type { KeyboardEvent } from 'react';

/** True while an input method is composing: its Enter confirms the composition, nothing else. */
export function isComposingKey(e: KeyboardEvent): boolean {
  const native = e.nativeEvent as globalThis.KeyboardEvent;
  return native.isComposing === true || native.keyCode === 229;
}
