import '../ui/testing';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../test-support/fakeHost';
import { installFakeMissions, makeMission, NOT_READY, type FakeMissionHost } from '../test-support/fakeMissions';
import { useChatStore } from '../data/chat/chatStore';
import { useDownloadStore } from '../knowledge/downloads/downloadStore';
import { NotificationCenterSlot } from '../app/appSlots';
import { useActiveMissions } from './missionSource';

let host: FakeHost;
let missions: FakeMissionHost;
let consoleError: ReturnType<typeof vi.spyOn>;
const initialDownloads = useDownloadStore.getState();

beforeEach(() => {
  host = installFakeHost();
  missions = installFakeMissions(host);
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
  useChatStore.setState({ activeConversationId: null });
  useDownloadStore.setState(initialDownloads, true);
  useActiveMissions.setState({ missions: [] });
});

const rowTexts = () => screen.queryAllByTestId('mission-row').map((r) => r.textContent);

async function mountedWith(list: ReturnType<typeof makeMission>[]) {
  for (const m of list) missions.missions.set(m.id, m);
  const view = render(<NotificationCenterSlot />);
  await waitFor(() => expect(host.callsOf('list_missions')).toHaveLength(1));
  return view;
}

describe('missions in the notification centre', () => {
  it('lists the active missions with their type, follows mission-changed, and hides when the last is deleted', async () => {
    const { container } = await mountedWith([
      makeMission({ name: '周期', trigger: { trigger_type: 'Interval' }, workflow: { prompt: '每次都看' } }),
      makeMission({ name: '一次', trigger: { trigger_type: 'Once' } }),
      makeMission({ name: '定时', trigger: { trigger_type: 'Cron', cron: '0 0 * * * *' } }),
      makeMission({ name: '完成', status: 'Completed' }),
      makeMission({ name: '失败', status: 'Failed' }),
    ]);
    // subscribed before it asked
    const listenAt = host.calls.findIndex((c) => c.cmd === 'plugin:event|listen' && c.args.event === 'mission-changed');
    expect(listenAt).toBeLessThan(host.calls.findIndex((c) => c.cmd === 'list_missions'));
    const button = await screen.findByTestId('notification-button-missions');
    expect(button.getAttribute('title')).toBe('任务');
    fireEvent.click(button);
    expect(rowTexts()).toEqual(['周期任务×每次都看类型: 周期性', '一次任务×检查一下类型: 一次性', '定时任务×检查一下类型: Cron']);
    expect(screen.getByTitle('每次都看')).toBeTruthy();

    const added = makeMission({ name: '新来的' });
    missions.missions.set(added.id, added);
    act(() => host.emit('mission-changed', null));
    await waitFor(() => expect(rowTexts()).toHaveLength(4));

    for (const m of [...missions.missions.values()]) if (m.name !== '周期') missions.missions.delete(m.id);
    act(() => host.emit('mission-changed', null));
    await waitFor(() => expect(rowTexts()).toHaveLength(1));
    fireEvent.click(screen.getByTestId('notification-remove'));
    await waitFor(() => expect(container.innerHTML).toBe(''));
    expect(host.callsOf('delete_mission')).toHaveLength(1);
    expect(useChatStore.getState().activeConversationId).toBeNull();
  });

  it('opens the mission conversation on a click, and keeps the list when fetching or deleting fails', async () => {
    await mountedWith([makeMission({ conversation_id: 'conv_42' })]);
    fireEvent.click(await screen.findByTestId('notification-button-missions'));
    fireEvent.click(screen.getByTestId('mission-row'));
    expect(useChatStore.getState().activeConversationId).toBe('conv_42');
    expect(screen.queryByTestId('notification-dropdown')).toBeNull();

    missions.ready = false;
    act(() => host.emit('mission-changed', null));
    await waitFor(() => expect(consoleError).toHaveBeenCalledWith('[NotificationCenter] Fetch missions failed:', NOT_READY));
    fireEvent.click(screen.getByTestId('notification-button-missions'));
    expect(rowTexts()).toHaveLength(1);
    host.fail('delete_mission', '删除文件失败: busy');
    fireEvent.click(screen.getByTestId('notification-remove'));
    await waitFor(() => expect(consoleError).toHaveBeenCalledWith('[NotificationCenter] Delete mission failed:', '删除文件失败: busy'));
    expect(rowTexts()).toHaveLength(1);
  });

  it('folds a burst of mission-changed into one more list while one is in flight', async () => {
    await mountedWith([makeMission({ name: '第一个' })]);
    await screen.findByTestId('notification-button-missions');
    // Each list waits until the test lets it answer.
    const answers: Array<() => void> = [];
    let inFlight = 0;
    let most = 0;
    host.on('list_missions', () => {
      inFlight += 1;
      most = Math.max(most, inFlight);
      const snapshot = [...missions.missions.values()].map((m) => structuredClone(m));
      return new Promise((resolve) => answers.push(() => ((inFlight -= 1), resolve(snapshot))));
    });
    for (let i = 0; i < 3000; i++) {
      const m = makeMission({ name: `新任务${i}` });
      missions.missions.set(m.id, m);
      host.emit('mission-changed', null);
    }
    await waitFor(() => expect(answers).toHaveLength(1));
    for (let i = 0; i < 500; i++) host.emit('mission-changed', null);
    act(() => answers.shift()!());
    await waitFor(() => expect(answers).toHaveLength(1));
    act(() => answers.shift()!());
    await waitFor(() => expect(useActiveMissions.getState().missions).toHaveLength(3001));
    expect(host.callsOf('list_missions')).toHaveLength(3);
    expect(most).toBe(1);
  });
});
