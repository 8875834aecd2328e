// Every file below a folder, as { 'relative/path': content }, to seed a later start with.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';

export function snapshot(root, base = root, out = {}) {
  for (const name of readdirSync(root)) {
    const full = path.join(root, name);
    if (statSync(full).isDirectory()) snapshot(full, base, out);
    else out[path.relative(base, full)] = readFileSync(full, 'utf8');
  }
  return out;
}
