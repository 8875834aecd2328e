// Builds the bare WebKitGTK page of the benches (floor.c) into a temporary folder; answers its path.
import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export function buildFloor() {
  const dir = mkdtempSync(path.join(tmpdir(), 'corvane-floor-'));
  const out = path.join(dir, 'floor');
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'webkit2gtk-4.1'], { encoding: 'utf8' }).trim().split(/\s+/);
  execFileSync('cc', ['-O1', '-o', out, fileURLToPath(new URL('./floor.c', import.meta.url)), ...flags]);
  return out;
}
