import { describe, expect, it } from 'vitest';
import { invoke } from '../bridge';
import { installFakeHost, keyToPath } from './fakeHost';

describe('fake host storage contract', () => {
  it.each([
    ['device_id.json', 'device_id.json'],
    ['user_a/models/selected_model_id', 'user_a/models/selected_model_id.json'],
    ['user_a/chat/conversations.json', 'user_a/chat/conversations.json'],
    ['user.a/avatar', 'user.a/avatar'],
    ['', '.json'],
    ['user_a\\chat\\x', 'user_a/chat/x.json'],
    ['../x', null],
    ['a/../b', null],
    ['/abs', null],
    ['\\abs', null],
    ['C:/x', null],
  ])('key %j names %j', (key, path) => {
    expect(keyToPath(key)).toBe(path);
  });

  it('answers like the host: null when missing, the exact text, and the command error texts', async () => {
    const host = installFakeHost();
    await expect(invoke('load_data', { key: 'a/b' })).resolves.toBeNull();
    await invoke('save_data', { key: 'a/b', value: '' });
    await expect(invoke('load_data', { key: 'a/b.json' })).resolves.toBe('');
    await expect(invoke('save_data', { key: '../x', value: 'v' })).rejects.toMatch(/^写入文件失败: /);
    await expect(invoke('load_data', { key: '/x' })).rejects.toMatch(/^读取文件失败: /);
    await invoke('save_data', { key: 'x.d/f', value: 'v' });
    await expect(invoke('delete_data', { key: 'x.d' })).rejects.toMatch(/^删除文件失败: /);
    await expect(invoke('delete_data', { key: 'a' })).resolves.toBeNull();
    await expect(invoke('delete_data', { key: 'missing' })).resolves.toBeNull();
    await expect(invoke('unprotect_secret', { value: 'clear' })).resolves.toBe('clear');
    await expect(invoke('protect_secret', { value: '' })).resolves.toBe('');
    await expect(invoke('no_such_command')).rejects.toBe('Command no_such_command not found');
    expect([...host.files.keys()]).toEqual(['a/b.json', 'x.d/f']);
  });
});
