// Geometry of the avatar crop dialog, in CSS pixels.
export const STAGE = 400;
export const CROP = 300;
export const OUTPUT = 400;
export const CROP_EDGE = (STAGE - CROP) / 2;
export const MAX_SCALE = 3;
export const PRE_LOAD_FLOOR = 0.5;

export function coverFitScale(naturalWidth: number, naturalHeight: number): number {
  return Math.max(CROP / naturalWidth, CROP / naturalHeight);
}

export function initialScale(naturalWidth: number, naturalHeight: number): number {
  return Math.max(coverFitScale(naturalWidth, naturalHeight), 1);
}

const clamp = (v: number, floor: number) => Math.max(floor, Math.min(MAX_SCALE, v));

/** Wheel: down zooms out by 0.05, anything else zooms in; the floor wins over the ceiling. */
export function wheelScale(scale: number, deltaY: number, floor: number): number {
  return clamp(scale + (deltaY > 0 ? -0.05 : 0.05), floor);
}

export function zoomOutScale(scale: number, floor: number): number {
  return Math.max(floor, scale - 0.1);
}

export function zoomInScale(scale: number, floor: number): number {
  return Math.max(floor, Math.min(MAX_SCALE, scale + 0.1));
}

export interface SourceRect {
  sx: number;
  sy: number;
  size: number;
}

/** The square of the natural picture that lies under the crop square. */
export function cropSourceRect(naturalWidth: number, naturalHeight: number, scale: number, offsetX: number, offsetY: number): SourceRect {
  const w = naturalWidth * scale;
  const h = naturalHeight * scale;
  const left = STAGE / 2 - w / 2 + offsetX;
  const top = STAGE / 2 - h / 2 + offsetY;
  return { sx: (CROP_EDGE - left) / scale, sy: (CROP_EDGE - top) / scale, size: CROP / scale };
}

export function scaleLabel(scale: number): string {
  return `${Math.round(scale * 100)}%`;
}
