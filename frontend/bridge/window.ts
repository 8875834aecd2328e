// Window controls of the one window "main"; outside the host they do nothing.
import { hasInternals } from './internals';
import { invoke } from './invoke';

export interface AppWindow {
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  close(): Promise<void>;
}

function windowCommand(name: string): () => Promise<void> {
  return async () => {
    if (!hasInternals()) return;
    await invoke<null>(`plugin:window|${name}`, { label: 'main' });
  };
}

const mainWindow: AppWindow = {
  minimize: windowCommand('minimize'),
  toggleMaximize: windowCommand('toggle_maximize'),
  close: windowCommand('close'),
};

export function getCurrentWindow(): AppWindow {
  return mainWindow;
}
