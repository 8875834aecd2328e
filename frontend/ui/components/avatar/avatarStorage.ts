import { storageProvider } from '../../../data/storage/HostStorageProvider';

// The user's picture: one PNG data URL kept as a raw value per device.
export async function avatarKey(): Promise<string> {
  const deviceId = await storageProvider.getDeviceId();
  return `user_${deviceId}/avatar.png`;
}

/** Only an image data URL may become an image source; anything else stored there is ignored. */
export function isImageDataUrl(value: unknown): value is string {
  return typeof value === 'string' && value.startsWith('data:image/');
}

export async function loadStoredAvatar(): Promise<string | null> {
  const value = await storageProvider.loadRaw(await avatarKey());
  return isImageDataUrl(value) ? value : null;
}

export async function saveStoredAvatar(dataUrl: string): Promise<void> {
  await storageProvider.saveRaw(await avatarKey(), dataUrl);
}
