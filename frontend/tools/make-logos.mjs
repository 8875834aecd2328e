// Draws the page's eleven 142×142 RGBA images (simple geometric marks, no third-party artwork)
// and writes them into public/. Run: node tools/make-logos.mjs
import { encodePng } from './png.mjs';
import { writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const SIZE = 142;
const SS = 4; // supersampling per axis
const out = join(dirname(fileURLToPath(import.meta.url)), '..', 'public');

const png = (rgba) => encodePng(SIZE, SIZE, 4, rgba);

// Shapes work in a unit square centred on 0: x, y in [-1, 1].
const roundedSquare = (r) => (x, y) => {
  const qx = Math.abs(x) - (1 - r),
    qy = Math.abs(y) - (1 - r);
  return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - r <= 0;
};
const circle = (cx, cy, r) => (x, y) => Math.hypot(x - cx, y - cy) <= r;
const ring = (r1, r2) => (x, y) => {
  const d = Math.hypot(x, y);
  return d >= r1 && d <= r2;
};
const polygon =
  (n, r, rot = -Math.PI / 2) =>
  (x, y) => {
    const pts = Array.from({ length: n }, (_, i) => [r * Math.cos(rot + (2 * Math.PI * i) / n), r * Math.sin(rot + (2 * Math.PI * i) / n)]);
    return inside(pts, x, y);
  };
const star = (n, r1, r2) => (x, y) => {
  const pts = Array.from({ length: 2 * n }, (_, i) => {
    const r = i % 2 ? r2 : r1,
      a = -Math.PI / 2 + (Math.PI * i) / n;
    return [r * Math.cos(a), r * Math.sin(a)];
  });
  return inside(pts, x, y);
};
const rect = (x0, y0, x1, y1) => (x, y) => x >= x0 && x <= x1 && y >= y0 && y <= y1;
const union =
  (...fs) =>
  (x, y) =>
    fs.some((f) => f(x, y));
const minus = (a, b) => (x, y) => a(x, y) && !b(x, y);
function inside(pts, x, y) {
  let hit = false;
  for (let i = 0, j = pts.length - 1; i < pts.length; j = i++) {
    const [xi, yi] = pts[i],
      [xj, yj] = pts[j];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) hit = !hit;
  }
  return hit;
}

const marks = {
  openai: {
    bg: [
      [16, 163, 127],
      [10, 110, 90],
    ],
    mark: ring(0.32, 0.52),
  },
  claude: {
    bg: [
      [217, 119, 87],
      [180, 80, 55],
    ],
    mark: star(8, 0.58, 0.22),
  },
  gemini: {
    bg: [
      [66, 133, 244],
      [140, 90, 230],
    ],
    mark: star(4, 0.62, 0.14),
  },
  deepseek: {
    bg: [
      [77, 107, 254],
      [40, 60, 190],
    ],
    mark: union(circle(0, 0.05, 0.4), polygon(3, 0.3, 0)),
  },
  qwen: {
    bg: [
      [98, 84, 232],
      [60, 50, 170],
    ],
    mark: minus(polygon(6, 0.58, 0), polygon(6, 0.3, 0)),
  },
  kimi: {
    bg: [
      [30, 30, 36],
      [70, 70, 80],
    ],
    mark: union(rect(-0.45, -0.5, -0.22, 0.5), polygon(3, 0.42, Math.PI)),
  },
  glm: {
    bg: [
      [40, 90, 220],
      [20, 50, 150],
    ],
    mark: union(circle(-0.3, -0.3, 0.2), circle(0.3, -0.3, 0.2), circle(0, 0.3, 0.2)),
  },
  minimax: {
    bg: [
      [240, 70, 90],
      [200, 40, 110],
    ],
    mark: union(rect(-0.55, -0.45, -0.35, 0.45), rect(-0.1, -0.2, 0.1, 0.45), rect(0.35, -0.45, 0.55, 0.45)),
  },
  skills: {
    bg: [
      [245, 166, 35],
      [225, 120, 20],
    ],
    mark: polygon(4, 0.55),
  },
  tool: {
    bg: [
      [90, 100, 120],
      [50, 58, 72],
    ],
    mark: minus(union(circle(0, 0, 0.42), star(8, 0.6, 0.42)), circle(0, 0, 0.2)),
  },
  // the neutral picture of a model whose provider has none of its own
  'model-logo': {
    bg: [
      [170, 176, 186],
      [120, 127, 140],
    ],
    mark: minus(rect(-0.42, -0.42, 0.42, 0.42), rect(-0.2, -0.2, 0.2, 0.2)),
  },
};

function draw({ bg, mark }) {
  const tile = roundedSquare(0.32);
  const buf = Buffer.alloc(SIZE * SIZE * 4);
  for (let py = 0; py < SIZE; py++) {
    for (let px = 0; px < SIZE; px++) {
      let tileCover = 0,
        markCover = 0;
      for (let sy = 0; sy < SS; sy++) {
        for (let sx = 0; sx < SS; sx++) {
          const x = ((px + (sx + 0.5) / SS) / SIZE) * 2 - 1;
          const y = ((py + (sy + 0.5) / SS) / SIZE) * 2 - 1;
          if (tile(x * 1.02, y * 1.02)) {
            tileCover++;
            if (mark(x, y)) markCover++;
          }
        }
      }
      const n = SS * SS,
        t = py / (SIZE - 1);
      const base = bg[0].map((c, i) => c + (bg[1][i] - c) * t);
      const m = tileCover ? markCover / tileCover : 0;
      const o = (py * SIZE + px) * 4;
      for (let i = 0; i < 3; i++) buf[o + i] = Math.round(base[i] * (1 - m) + 255 * m);
      buf[o + 3] = Math.round((255 * tileCover) / n);
    }
  }
  return buf;
}

mkdirSync(out, { recursive: true });
for (const [name, spec] of Object.entries(marks)) {
  writeFileSync(join(out, `${name}.png`), png(draw(spec)));
}
console.log(`wrote ${Object.keys(marks).length} images to ${out}`);
