import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../test-support/fakeHost';
import { installFakeMissions, makeMission, NOT_READY, type FakeMissionHost } from '../test-support/fakeMissions';
import { useChatStore } from '../data/chat/chatStore';
import { storageProvider } from '../data/storage/HostStorageProvider';
import { missionExecutionService } from './MissionExecutionService';
import { initializeTriggers, resetTriggerInitializer } from './TriggerInitializer';
import { triggerService } from './TriggerService';

let host: FakeHost;
let missions: FakeMissionHost;
let warn: ReturnType<typeof vi.spyOn>;
let error: ReturnType<typeof vi.spyOn>;
const initialChat = useChatStore.getState();
const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  host = installFakeHost();
  missions = installFakeMissions(host);
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  error = vi.spyOn(console, 'error').mockImplementation(() => {});
  useChatStore.setState(initialChat, true);
});

afterEach(() => {
  triggerService.destroy();
  resetTriggerInitializer();
});

const logged = (spy: ReturnType<typeof vi.spyOn>) => spy.mock.calls.map((c: unknown[]) => c.map(String).join(' ')).join('\n');

describe('TriggerService commands', () => {
  it('sends create_mission with the device, the name as missing description, and no absent optionals', async () => {
    const deviceId = await storageProvider.getDeviceId();
    const created = await triggerService.createMission({
      name: '巡检',
      description: '',
      conversation_id: 'conv_a',
      trigger_type: 'interval',
      interval_secs: 120,
      prompt: '看一下',
    });
    expect(host.callsOf('create_mission')[0].args).toEqual({
      deviceId,
      name: '巡检',
      description: '巡检',
      conversationId: 'conv_a',
      triggerType: 'interval',
      intervalSecs: 120,
      prompt: '看一下',
    });
    expect(created.trigger).toEqual({ trigger_type: 'Interval', cron: null, interval_secs: 120 });
    await triggerService.createMission({
      name: 'c',
      description: '说明',
      conversation_id: 'x',
      trigger_type: 'cron',
      cron: '0 * * * * *',
      prompt: 'p',
      model_id: 'm1',
    });
    expect(host.callsOf('create_mission')[1].args).toMatchObject({ description: '说明', cron: '0 * * * * *', modelId: 'm1' });
    expect(host.callsOf('create_mission')[1].args).not.toHaveProperty('intervalSecs');
  });

  it('passes the host answers and error strings through unchanged', async () => {
    const deviceId = await storageProvider.getDeviceId();
    const m = makeMission();
    missions.missions.set(m.id, m);
    expect(await triggerService.listMissions()).toEqual([m]);
    expect(await triggerService.getMission(m.id)).toEqual(m);
    expect(await triggerService.getMission('nope')).toBeNull();
    await triggerService.deleteMission('nope');
    expect(host.callsOf('delete_mission')[0].args).toEqual({ id: 'nope', deviceId });
    missions.ready = false;
    await expect(triggerService.listMissions()).rejects.toBe(NOT_READY);
    await expect(triggerService.getMission(m.id)).rejects.toBe(NOT_READY);
    await expect(triggerService.createMission({ name: 'a', conversation_id: 'c', trigger_type: 'daily', prompt: 'p' })).rejects.toBe(
      '无效的触发类型',
    );
  });

  it('listens once, hands each firing to the first handler and logs a failing handler', async () => {
    const first = vi.fn(async () => {
      throw new Error('boom');
    });
    await triggerService.initialize(first);
    await triggerService.initialize(vi.fn());
    expect(logged(warn)).toContain('[TriggerService] [TriggerService] Already initialized');
    expect(host.listenerCount('mission-trigger')).toBe(1);
    const m = makeMission();
    host.emit('mission-trigger', m);
    await flush();
    expect(first).toHaveBeenCalledWith(m);
    expect(logged(error)).toContain('[TriggerService] Mission handler error:');
    triggerService.destroy();
    await flush();
    expect(host.listenerCount('mission-trigger')).toBe(0);
  });
});

describe('initializeTriggers', () => {
  it('catches the overdue missions fired during init_scheduler and runs them once the conversations are loaded', async () => {
    const run = vi.spyOn(missionExecutionService, 'executeMission').mockResolvedValue();
    const overdue = makeMission({ name: '过期任务' });
    missions.overdue = [overdue];
    await initializeTriggers();
    const deviceId = await storageProvider.getDeviceId();
    expect(host.callsOf('init_scheduler')[0].args).toEqual({ deviceId });
    // listening began before the host was asked to load
    const listenAt = host.calls.findIndex((c) => c.cmd === 'plugin:event|listen' && c.args.event === 'mission-trigger');
    expect(listenAt).toBeGreaterThanOrEqual(0);
    expect(listenAt).toBeLessThan(host.calls.findIndex((c) => c.cmd === 'init_scheduler'));
    // a second firing while it waits is not queued again
    host.emit('mission-trigger', overdue);
    await flush();
    expect(run).not.toHaveBeenCalled();
    await useChatStore.getState().loadConversations();
    await flush();
    expect(run).toHaveBeenCalledTimes(1);
    expect(run).toHaveBeenCalledWith(overdue);
    // after the load, firings run at once
    host.emit('mission-trigger', overdue);
    await flush();
    expect(run).toHaveBeenCalledTimes(2);
  });

  it('runs once per page; a rejected init_scheduler rejects, stops listening and is retried in full', async () => {
    host.fail('init_scheduler', 'not yet', () => host.callsOf('init_scheduler').length === 1);
    await expect(initializeTriggers()).rejects.toBe('not yet');
    await flush();
    expect(host.listenerCount('mission-trigger')).toBe(0);
    await initializeTriggers();
    expect(host.listenerCount('mission-trigger')).toBe(1);
    const before = host.calls.length;
    await initializeTriggers();
    expect(host.calls.length).toBe(before);
    expect(logged(warn)).toContain('[TriggerInitializer] [TriggerInitializer] Already initialized');
  });
});
