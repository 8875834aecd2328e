// Missions in the notification centre: the active missions, fetched when the centre mounts and
// again on every "mission-changed", one row each that opens its conversation or deletes it.
// Which page the window records as shown is the root's business: it hands the source a callback.
import { create } from 'zustand';
import { coalesced } from '../data/utils/coalesce';
import { useChatStore } from '../data/chat/chatStore';
import { Icon } from '../ui/components/base/Icon';
import { useHover } from '../ui/components/base/useHover';
import { NotificationRowHead } from '../ui/components/notifications/NotificationRowHead';
import { listenAll, type NotificationSource } from '../ui/components/notifications/notificationSource';
import { styleFactory } from '../ui/styles/StyleFactory';
import { triggerService } from './TriggerService';
import type { Mission } from './types';

interface ActiveMissionsState {
  missions: Mission[];
  fetchMissions(): Promise<void>;
  deleteMission(id: string): Promise<void>;
}

export const useActiveMissions = create<ActiveMissionsState>()((set, get) => {
  // Creating many missions sends as many "mission-changed": listing all of them for each would grow with
  // the square of their number, so the lists asked for meanwhile become one.
  const fetchMissions = coalesced(async () => {
    try {
      const all = await triggerService.listMissions();
      set({ missions: (Array.isArray(all) ? all : []).filter((m) => m?.status === 'Active') });
    } catch (error) {
      console.error('[NotificationCenter] Fetch missions failed:', error);
    }
  });
  return {
    missions: [],
    fetchMissions,
    async deleteMission(id) {
      try {
        await triggerService.deleteMission(id);
        await get().fetchMissions();
      } catch (error) {
        console.error('[NotificationCenter] Delete mission failed:', error);
      }
    },
  };
});

export function missionTypeLabel(mission: Mission): string {
  const type = mission.trigger?.trigger_type;
  if (type === 'Once') return '一次性';
  if (type === 'Interval') return '周期性';
  return 'Cron';
}

function MissionRow({ mission, onClose, showChat }: { mission: Mission; onClose(): void; showChat(): void }) {
  const s = styleFactory.layout.createNotificationCenterStyles();
  const { isHovered, bind } = useHover();
  const prompt = mission.workflow?.prompt ?? '';
  const open = () => {
    showChat();
    useChatStore.getState().selectConversation(mission.conversation_id);
    onClose();
  };
  return (
    <div style={{ ...s.row(isHovered), cursor: 'pointer' }} {...bind} onClick={open} data-testid="mission-row">
      <NotificationRowHead name={mission.name} tag="任务" onRemove={() => void useActiveMissions.getState().deleteMission(mission.id)} />
      <div style={s.detail} title={prompt}>
        {prompt}
      </div>
      <div style={s.meta}>类型: {missionTypeLabel(mission)}</div>
    </div>
  );
}

function MissionRows({ onClose, showChat }: { onClose(): void; showChat(): void }) {
  const missions = useActiveMissions((st) => st.missions);
  return (
    <>
      {missions.map((mission) => (
        <MissionRow key={mission.id} mission={mission} onClose={onClose} showChat={showChat} />
      ))}
    </>
  );
}

function startMissionEvents(): () => void {
  const fetch = () => void useActiveMissions.getState().fetchMissions();
  const subscriptions = listenAll({ 'mission-changed': fetch });
  // Asked once the subscription stands, so no change falls between the two.
  let stopped = false;
  void subscriptions.ready.then(() => {
    if (!stopped) fetch();
  });
  return () => {
    stopped = true;
    subscriptions.stop();
  };
}

/** The missions' source; a row calls `showChat` (the chat page is now current) as it opens its conversation. */
export function createMissionSource(showChat: () => void): NotificationSource {
  return {
    key: 'missions',
    start: startMissionEvents,
    useHasRows: () => useActiveMissions((st) => st.missions.length > 0),
    button: { icon: <Icon name="alarm" size={16} color="#52c41a" />, title: '任务' },
    Rows: ({ onClose }) => <MissionRows onClose={onClose} showChat={showChat} />,
  };
}
