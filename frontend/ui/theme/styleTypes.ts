import type { CSSProperties } from 'react';

// An inline style record; ":hover"-style entries hold state overrides the component applies itself.
export type StyleRecord = CSSProperties & { [nested: `:${string}`]: CSSProperties | undefined };

/** Merges records left to right (later entries win), dropping nested ":…" entries. */
export function mergeStyles(...records: Array<StyleRecord | CSSProperties | undefined | null | false>): CSSProperties {
  const out: Record<string, unknown> = {};
  for (const r of records) {
    if (!r) continue;
    for (const [k, v] of Object.entries(r)) {
      if (k.startsWith(':')) continue;
      out[k] = v;
    }
  }
  return out as CSSProperties;
}
