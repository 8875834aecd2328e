// Reads a pasted or uploaded MCP configuration (the common `mcpServers` layout, or one server object).
import type { MCPToolInput } from './types';

/**
 * Removes `//` line comments and `/* *\/` blocks. Quoted strings are left whole, so an address
 * such as "https://example.com" in an argument survives.
 */
export function stripJsonComments(text: string): string {
  let out = '';
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if (c === '"') {
      let j = i + 1;
      while (j < text.length && text[j] !== '"' && text[j] !== '\n') j += text[j] === '\\' ? 2 : 1;
      out += text.slice(i, j + 1);
      i = j + 1;
    } else if (c === '/' && text[i + 1] === '/') {
      const nl = text.indexOf('\n', i);
      i = nl < 0 ? text.length : nl;
    } else if (c === '/' && text[i + 1] === '*') {
      const close = text.indexOf('*/', i + 2);
      // An unclosed block is kept, so the parse refuses it.
      if (close < 0) {
        out += text.slice(i);
        break;
      }
      i = close + 2;
    } else {
      out += c;
      i++;
    }
  }
  return out;
}

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);

/** The first server of the text as an MCPToolInput, or null when the text holds none. */
export function parseMcpImport(text: string): MCPToolInput | null {
  let value: unknown;
  try {
    value = JSON.parse(stripJsonComments(text));
  } catch {
    return null;
  }
  let server: unknown = value;
  let name = 'MCP Tool';
  const servers = isObject(value) ? value.mcpServers : undefined;
  if (servers) {
    const first = Object.keys(Object(servers))[0];
    if (first === undefined) return null;
    server = (servers as Record<string, unknown>)[first];
    name = first || 'MCP Tool';
  }
  if (server === null || server === undefined) return null;
  const { command, args, env: rawEnv } = Object(server) as Record<string, unknown>;
  const env = isObject(rawEnv) ? rawEnv : {};
  return {
    name,
    command: command == null ? '' : String(command),
    args: Array.isArray(args) ? args.join(' ') : args == null ? '' : String(args),
    env: Object.fromEntries(Object.entries(env).map(([k, v]) => [k, typeof v === 'string' ? v : String(v)])),
  };
}
