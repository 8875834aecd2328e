import { describe, expect, it, vi } from 'vitest';
import { getCurrentWindow, hasInternals, invoke, listen } from './index';
import { installFakeHost } from '../test-support/fakeHost';
import { BODY_THRESHOLD } from './bodyTransport';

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

describe('invoke of a large text argument', () => {
  const big = '中'.repeat(BODY_THRESHOLD + 1);
  const atLimit = 'a'.repeat(BODY_THRESHOLD);

  function hostWithBodyRoute() {
    const host = installFakeHost();
    const invokeBody = vi.fn((cmd: string, args: Record<string, unknown>, name: string) =>
      host.invoke(cmd, args).then(() => `body:${name}`),
    );
    Object.assign(host, { invokeBody });
    return { host, invokeBody };
  }

  it("sends only the table's text arguments above the threshold as a body", async () => {
    const { invokeBody } = hostWithBodyRoute();
    const cases: Array<[string, Record<string, unknown>, boolean]> = [
      ['save_data', { key: 'k', value: big }, true],
      ['save_data', { key: 'k', value: atLimit }, false],
      ['save_data', { key: 'k', value: 12 }, false],
      ['write_text_file', { path: '/x', content: big }, false],
      ['protect_secret', { value: big }, false],
    ];
    for (const [cmd, args, asBody] of cases) {
      invokeBody.mockClear();
      await invoke(cmd, args).catch(() => undefined);
      expect(invokeBody.mock.calls.length, `${cmd} ${String(args.value ?? '').length}`).toBe(asBody ? 1 : 0);
      if (asBody) expect(invokeBody.mock.calls[0]).toEqual([cmd, args, 'value']);
    }
  });

  it('asks for a file, whose answer may be large, as a request without a body', async () => {
    const { invokeBody } = hostWithBodyRoute();
    await invoke('read_local_file', { path: '/x/a.txt' }).catch(() => undefined);
    expect(invokeBody.mock.calls).toEqual([['read_local_file', { path: '/x/a.txt' }, '']]);
  });

  it('rejects with the bare value the body route gives, and with a thrown one', async () => {
    const { host, invokeBody } = hostWithBodyRoute();
    invokeBody.mockImplementationOnce(() => Promise.reject('写入文件失败: 路径指向数据目录之外'));
    await expect(invoke('save_data', { key: '../x', value: big })).rejects.toBe('写入文件失败: 路径指向数据目录之外');
    invokeBody.mockImplementationOnce(() => {
      throw 'sync';
    });
    await expect(invoke('save_data', { key: 'k', value: big })).rejects.toBe('sync');
    expect(host.calls).toEqual([]);
  });

  it('goes through the script channel of a host without the route, as the test double is', async () => {
    const host = installFakeHost();
    await expect(invoke('save_data', { key: 'k', value: big })).resolves.toBeNull();
    expect(host.files.get('k.json')).toBe(big);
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
