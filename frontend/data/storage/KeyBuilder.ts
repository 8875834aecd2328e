// Builds per-device storage keys: user_<deviceId>/<path>[/<sub>].
import { storageProvider } from './HostStorageProvider';

export class KeyBuilder {
  getUserId(): Promise<string> {
    return storageProvider.getDeviceId();
  }

  async buildKey(path: string, sub = ''): Promise<string> {
    const deviceId = await this.getUserId();
    const base = `user_${deviceId}/${path}`;
    return sub ? `${base}/${sub}` : base;
  }
}
