import { afterEach } from 'vitest';
import { uninstallFakeHost } from './fakeHost';

afterEach(() => {
  uninstallFakeHost();
});
