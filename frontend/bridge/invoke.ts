// Calls a named host command; a failure rejects with the host's bare value (usually a string).
import { answersAsBody, bodyArgument } from './bodyTransport';
import { getInternals, NO_HOST_ERROR } from './internals';

export function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const internals = getInternals();
  if (!internals) return Promise.reject(NO_HOST_ERROR);
  try {
    const body = internals.invokeBody ? bodyArgument(cmd, args) : null;
    if (body !== null) return internals.invokeBody!(cmd, args, body) as Promise<T>;
    // No argument is named '': the request goes without a body.
    if (internals.invokeBody && answersAsBody(cmd)) return internals.invokeBody(cmd, args, '') as Promise<T>;
    return internals.invoke(cmd, args) as Promise<T>;
  } catch (err) {
    return Promise.reject(err);
  }
}
