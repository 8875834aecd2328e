// Where a reply's save button writes: a service of another subsystem that the application root
// registers. Without one the button is not shown.
export type SaveReply = (title: string, content: string) => Promise<boolean>;

let registered: SaveReply | null = null;

/** `save` answers whether the reply was saved; it reports its own failures. */
export function registerSaveReply(save: SaveReply | null): void {
  registered = save;
}

export function registeredSaveReply(): SaveReply | null {
  return registered;
}
