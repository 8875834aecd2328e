// One active mission in the notification centre's dropdown.
import { useState } from 'react';
import { useChatStore } from '../data/chat/chatStore';
import { recordCurrentView } from '../ui/appSlots';
import type { Mission } from './types';

const ellipsis = { overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' } as const;

export function missionTypeLabel(mission: Mission): string {
  const type = mission.trigger?.trigger_type;
  if (type === 'Once') return '一次性';
  if (type === 'Interval') return '周期性';
  return 'Cron';
}

export interface MissionRowProps {
  mission: Mission;
  onDelete(id: string): void;
  /** Closes the dropdown after the mission's conversation is opened. */
  onOpened(): void;
}

export function MissionRow({ mission, onDelete, onOpened }: MissionRowProps) {
  const [hovered, setHovered] = useState(false);
  const [closeHovered, setCloseHovered] = useState(false);
  const prompt = mission.workflow?.prompt ?? '';
  const open = () => {
    recordCurrentView('chat');
    useChatStore.getState().selectConversation(mission.conversation_id);
    onOpened();
  };
  return (
    <div
      data-testid="mission-row"
      onClick={open}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      style={{
        padding: '10px 12px',
        borderBottom: '1px solid #f5f5f5',
        backgroundColor: hovered ? '#f5f5f5' : 'transparent',
        cursor: 'pointer',
      }}
    >
      <div style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
        <span title={mission.name} style={{ ...ellipsis, flex: 1, minWidth: 0, fontWeight: 500, color: '#333' }}>
          {mission.name}
        </span>
        <span style={{ fontSize: 10, color: '#999', backgroundColor: '#f5f5f5', borderRadius: 4, padding: '1px 4px', flexShrink: 0 }}>
          任务
        </span>
        <button
          type="button"
          aria-label="删除任务"
          onClick={(e) => {
            e.stopPropagation();
            onDelete(mission.id);
          }}
          onMouseEnter={() => setCloseHovered(true)}
          onMouseLeave={() => setCloseHovered(false)}
          style={{
            width: 20,
            height: 20,
            border: 'none',
            borderRadius: 4,
            padding: 0,
            flexShrink: 0,
            cursor: 'pointer',
            color: closeHovered ? '#ff4d4f' : '#999',
            backgroundColor: closeHovered ? 'rgba(255, 77, 79, 0.1)' : 'transparent',
          }}
        >
          ×
        </button>
      </div>
      <div title={prompt} style={{ ...ellipsis, color: '#666', fontSize: 11 }}>
        {prompt}
      </div>
      <div style={{ color: '#999', fontSize: 10, marginTop: 4 }}>类型: {missionTypeLabel(mission)}</div>
    </div>
  );
}
