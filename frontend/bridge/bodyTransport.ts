// Large text arguments go to the host as the body of a request on our own scheme instead of inside a
// script message, which copies a value several times on its way (serialised, converted, re-encoded).
// The host answers with the same outcome either way, so callers cannot tell the two apart.

/** A value longer than this (in UTF-16 units) goes as a body; shorter ones cross the script channel as fast. */
export const BODY_THRESHOLD = 64 * 1024;
const BODY_ARGUMENTS: Readonly<Record<string, string>> = { save_data: 'value' };
/** Commands whose answer may be large: they go as a request without a body, and answer as its response. */
const ANSWER_COMMANDS: ReadonlySet<string> = new Set(['read_local_file']);

export function answersAsBody(cmd: string): boolean {
  return ANSWER_COMMANDS.has(cmd);
}

/** The argument of `cmd` to send as a body, or null when the call stays on the script channel. */
export function bodyArgument(cmd: string, args: Record<string, unknown>): string | null {
  if (!Object.hasOwn(BODY_ARGUMENTS, cmd)) return null;
  const name = BODY_ARGUMENTS[cmd];
  const value = args[name];
  return typeof value === 'string' && value.length > BODY_THRESHOLD ? name : null;
}
