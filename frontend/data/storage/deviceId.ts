// The device identifier: creation time in base 36, a dash and 8 random base-36 characters.

export interface DeviceIdRecord {
  deviceId: string;
  createdAt: number;
}

export const DEVICE_ID_KEY = 'device_id.json';

/** The first `count` base-36 digits after the point of one uniformly random fraction. */
export function randomBase36(count: number): string {
  return Math.random()
    .toString(36)
    .slice(2, 2 + count);
}

export function generateDeviceId(): string {
  return `${Date.now().toString(36)}-${randomBase36(8)}`;
}
