// Style records as CSS text, for the rules that go into a style sheet instead of inline styles.

// Numbers React writes without a unit; any other non-zero number is pixels.
const UNITLESS = new Set(['lineHeight', 'fontWeight', 'opacity', 'zIndex', 'flex', 'flexGrow', 'flexShrink', 'order']);

function camelToKebab(name: string): string {
  return name.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`);
}

/** "name: value;" for each entry of a style record, as React would apply it inline. */
export function cssDeclarations(record: object): string {
  return Object.entries(record)
    .filter(([, v]) => v !== undefined && v !== null && v !== '')
    .map(([k, v]) => `${camelToKebab(k)}: ${typeof v === 'number' && v !== 0 && !UNITLESS.has(k) ? `${v}px` : v};`)
    .join(' ');
}
