// Names under which MCP tools are offered to the model: providers refuse names outside
// ^[a-zA-Z0-9_-]{1,64}$, and a name of a built-in tool would take that tool's place.

const VALID = /^[a-zA-Z0-9_-]{1,64}$/;

/** The tools of the program's own plugins. */
export const BUILT_IN_TOOL_NAMES: ReadonlySet<string> = new Set([
  'call_model',
  'list_files',
  'read_file',
  'write_file',
  'create_document',
  'delete_resource',
  'rename_resource',
  'copy_document',
  'create_folder',
  'get_or_create_folder',
  'move_resource',
  'list_desktop_files',
  'list_directory',
  'read_local_file',
  'write_local_file',
  'list_downloads_files',
  'create_local_directory',
  'delete_local_file',
  'download_file',
  'unzip_file',
  'register_mission',
  'list_missions',
  'cancel_mission',
  'list_skills',
  'get_skill_info',
]);

// FNV-1a over the UTF-16 units: short, stable across runs, tells apart names that clean up alike.
function shortHash(text: string): string {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  return h.toString(36);
}

/** The name offered to the model for an MCP tool's own name; the same name always gives the same alias. */
export function toolAlias(name: string): string {
  const clash = BUILT_IN_TOOL_NAMES.has(name);
  if (VALID.test(name) && !clash) return name;
  if (clash) return `mcp_${name}`;
  const suffix = `_${shortHash(name)}`;
  const cleaned = name.replace(/[^a-zA-Z0-9_-]/g, '_') || 'tool';
  return `${cleaned.slice(0, 64 - suffix.length)}${suffix}`;
}
