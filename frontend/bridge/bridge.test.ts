import { describe, expect, it } from 'vitest';
import { getCurrentWindow, hasInternals, invoke, listen } from './index';
import { installFakeHost } from '../test-support/fakeHost';

describe('invoke', () => {
  it('passes the command and arguments and resolves with the answer', async () => {
    const host = installFakeHost().on('echo', (args) => ({ got: args }));
    await expect(invoke('echo', { a: 1 })).resolves.toEqual({ got: { a: 1 } });
    expect(host.calls.at(-1)).toEqual({ cmd: 'echo', args: { a: 1 } });
  });

  it('rejects with the bare value the host gives', async () => {
    installFakeHost().fail('load_data', '读取文件失败: denied');
    await expect(invoke('load_data', { key: 'x' })).rejects.toBe('读取文件失败: denied');
  });

  it('rejects without a host and reports its absence', async () => {
    expect(hasInternals()).toBe(false);
    await expect(invoke('load_data', { key: 'x' })).rejects.toEqual(expect.any(String));
    installFakeHost();
    expect(hasInternals()).toBe(true);
  });
});

describe('listen', () => {
  it('delivers events in emission order until unlistened', async () => {
    const host = installFakeHost();
    const seen: Array<[string, number]> = [];
    const unlisten = await listen<number>('tick', (e) => seen.push([e.event, e.payload]));
    const listenCall = host.callsOf('plugin:event|listen')[0];
    expect(listenCall.args).toMatchObject({ event: 'tick', target: { kind: 'Any' }, handler: expect.any(Number) });
    host.emit('tick', 1);
    host.emit('other', 99);
    host.emit('tick', 2);
    expect(seen).toEqual([
      ['tick', 1],
      ['tick', 2],
    ]);
    unlisten();
    unlisten();
    host.emit('tick', 3);
    expect(seen).toHaveLength(2);
    await Promise.resolve();
    const unlistenCalls = host.callsOf('plugin:event|unlisten');
    expect(unlistenCalls).toHaveLength(1);
    expect(unlistenCalls[0].args).toEqual({ event: 'tick', eventId: expect.any(Number) });
  });

  it('drops its callback when the host refuses the subscription', async () => {
    const host = installFakeHost().fail('plugin:event|listen', 'Command plugin:event|listen not allowed by ACL');
    let registered = 0;
    let unregistered = 0;
    const { transformCallback, unregisterCallback } = host;
    host.transformCallback = (fn) => (registered++, transformCallback.call(host, fn));
    host.unregisterCallback = (id) => (unregistered++, unregisterCallback.call(host, id));
    await expect(listen('tick', () => {})).rejects.toBe('Command plugin:event|listen not allowed by ACL');
    expect([registered, unregistered]).toEqual([1, 1]);
  });
});

describe('getCurrentWindow', () => {
  it('sends the window commands for "main"', async () => {
    const host = installFakeHost();
    const w = getCurrentWindow();
    await w.minimize();
    await w.toggleMaximize();
    await w.close();
    expect(host.calls).toEqual([
      { cmd: 'plugin:window|minimize', args: { label: 'main' } },
      { cmd: 'plugin:window|toggle_maximize', args: { label: 'main' } },
      { cmd: 'plugin:window|close', args: { label: 'main' } },
    ]);
  });

  it('does nothing outside the host', async () => {
    await expect(getCurrentWindow().close()).resolves.toBeUndefined();
  });
});
