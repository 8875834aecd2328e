import { describe, expect, it, vi } from 'vitest';
import { registerRunPluginsLoader, runPluginsLoaded } from './runPlugins';

describe('run plugins loader', () => {
  it('loads once for runs that start together and tries again after a failed load', async () => {
    const load = vi.fn().mockRejectedValueOnce(new Error('offline')).mockResolvedValue(undefined);
    registerRunPluginsLoader(load);
    await expect(runPluginsLoaded()).rejects.toThrow('offline');
    await Promise.all([runPluginsLoaded(), runPluginsLoaded(), runPluginsLoaded()]);
    await runPluginsLoaded();
    expect(load).toHaveBeenCalledTimes(2);
  });
});
