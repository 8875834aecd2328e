import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../test-support/fakeHost';
import { installFakeMissions, makeMission, NOT_READY, type FakeMissionHost } from '../test-support/fakeMissions';
import { useChatStore } from '../data/chat/chatStore';
import { MissionRow } from './MissionRow';
import { useActiveMissions } from './useActiveMissions';

let host: FakeHost;
let missions: FakeMissionHost;
let consoleError: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  host = installFakeHost();
  missions = installFakeMissions(host);
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
  useChatStore.setState({ activeConversationId: null });
});
afterEach(cleanup);

function Rows({ onOpened = () => {} }: { onOpened?: () => void }) {
  const { missions: list, deleteMission } = useActiveMissions();
  return (
    <div>
      {list.map((m) => (
        <MissionRow key={m.id} mission={m} onDelete={deleteMission} onOpened={onOpened} />
      ))}
    </div>
  );
}

const rowTexts = () => screen.queryAllByTestId('mission-row').map((r) => r.textContent);

describe('mission rows', () => {
  it('lists the active missions with their type, follows mission-changed, and deletes', async () => {
    for (const m of [
      makeMission({ name: '周期', trigger: { trigger_type: 'Interval' }, workflow: { prompt: '每次都看' } }),
      makeMission({ name: '一次', trigger: { trigger_type: 'Once' } }),
      makeMission({ name: '定时', trigger: { trigger_type: 'Cron', cron: '0 0 * * * *' } }),
      makeMission({ name: '完成', status: 'Completed' }),
      makeMission({ name: '失败', status: 'Failed' }),
    ])
      missions.missions.set(m.id, m);
    render(<Rows />);
    await waitFor(() => expect(rowTexts()).toHaveLength(3));
    expect(rowTexts()).toEqual(['周期任务×每次都看类型: 周期性', '一次任务×检查一下类型: 一次性', '定时任务×检查一下类型: Cron']);
    expect(screen.getByTitle('每次都看')).toBeTruthy();

    const added = makeMission({ name: '新来的' });
    missions.missions.set(added.id, added);
    act(() => host.emit('mission-changed', null));
    await waitFor(() => expect(rowTexts()).toHaveLength(4));

    fireEvent.click(screen.getAllByRole('button', { name: '删除任务' })[0]);
    await waitFor(() => expect(rowTexts()).toHaveLength(3));
    expect(host.callsOf('delete_mission')).toHaveLength(1);
    expect(useChatStore.getState().activeConversationId).toBeNull();
  });

  it('opens the mission conversation on a click and keeps the list when fetching fails', async () => {
    const m = makeMission({ conversation_id: 'conv_42' });
    missions.missions.set(m.id, m);
    const onOpened = vi.fn();
    render(<Rows onOpened={onOpened} />);
    await waitFor(() => expect(rowTexts()).toHaveLength(1));
    fireEvent.click(screen.getByTestId('mission-row'));
    expect(useChatStore.getState().activeConversationId).toBe('conv_42');
    expect(onOpened).toHaveBeenCalledTimes(1);

    missions.ready = false;
    act(() => host.emit('mission-changed', null));
    await waitFor(() => expect(consoleError).toHaveBeenCalledWith('[NotificationCenter] Fetch missions failed:', NOT_READY));
    expect(rowTexts()).toHaveLength(1);
    host.fail('delete_mission', '删除文件失败: busy');
    fireEvent.click(screen.getByRole('button', { name: '删除任务' }));
    await waitFor(() => expect(consoleError).toHaveBeenCalledWith('[NotificationCenter] Delete mission failed:', '删除文件失败: busy'));
  });
});
