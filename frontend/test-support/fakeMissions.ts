// The host's mission commands on a fake host: records in memory, files in the fake data
// directory, the commands' error texts and "mission-changed" after a create or delete.
import type { FakeHost } from './fakeHost';
import type { Mission } from '../missions/types';

export const NOT_READY = '任务调度器尚未初始化';

export interface FakeMissionHost {
  missions: Map<string, Mission>;
  /** False: the scheduler has not started (list/get fail, create only writes the file). */
  ready: boolean;
  /** Missions that init_scheduler fires before it answers, as the host does with overdue ones. */
  overdue: Mission[];
  fire(id: string): void;
  fileOf(deviceId: string, id: string): string | undefined;
}

let counter = 0;

export type MissionOverrides = Partial<Omit<Mission, 'trigger' | 'workflow'>> & {
  trigger?: Partial<Mission['trigger']>;
  workflow?: Partial<Mission['workflow']>;
};

export function makeMission(over: MissionOverrides = {}): Mission {
  counter += 1;
  const hex = counter.toString(16).padStart(8, '0');
  const { trigger, workflow, ...rest } = over;
  return {
    id: `${hex}-0000-4000-8000-000000000000`,
    name: `任务${counter}`,
    description: '',
    conversation_id: 'conv_1',
    status: 'Active',
    created_at: 1_700_000_000,
    next_execution_time: 1_700_000_600,
    ...rest,
    trigger: { trigger_type: 'Interval', cron: null, interval_secs: 600, ...trigger },
    workflow: { prompt: '检查一下', model_id: null, tools: [], ...workflow },
  };
}

const TYPES: Record<string, Mission['trigger']['trigger_type']> = { cron: 'Cron', interval: 'Interval', once: 'Once' };

export function installFakeMissions(host: FakeHost): FakeMissionHost {
  const state: FakeMissionHost = {
    missions: new Map(),
    ready: true,
    overdue: [],
    fire(id) {
      const mission = state.missions.get(id);
      if (mission) host.emit('mission-trigger', structuredClone(mission));
    },
    fileOf: (deviceId, id) => host.files.get(`user_${deviceId}/missions/${id}.json`),
  };
  const changed = () => host.emit('mission-changed', null);

  host.on('init_scheduler', () => {
    for (const m of state.overdue) host.emit('mission-trigger', structuredClone(m));
    return null;
  });
  host.on('create_mission', (a) => {
    const type = TYPES[a.triggerType];
    if (!type || !Object.hasOwn(TYPES, a.triggerType)) throw '无效的触发类型';
    const mission = makeMission({
      name: a.name,
      description: a.description,
      conversation_id: a.conversationId,
      trigger: {
        trigger_type: type,
        cron: type === 'Cron' ? (a.cron ?? null) : null,
        interval_secs: type === 'Cron' ? null : (a.intervalSecs ?? null),
      },
      workflow: { prompt: a.prompt, model_id: a.modelId ?? null, tools: [] },
    });
    host.files.set(`user_${a.deviceId}/missions/${mission.id}.json`, JSON.stringify(mission, null, 2));
    if (state.ready) {
      if (type === 'Once' && !(mission.trigger.interval_secs! > 0)) throw '一次性任务需要interval_secs';
      state.missions.set(mission.id, mission);
    }
    changed();
    return mission;
  });
  host.on('list_missions', () => {
    if (!state.ready) throw NOT_READY;
    return [...state.missions.values()].map((m) => structuredClone(m));
  });
  host.on('get_mission', ({ id }) => {
    if (!state.ready) throw NOT_READY;
    const m = state.missions.get(id);
    return m ? structuredClone(m) : null;
  });
  host.on('delete_mission', ({ id, deviceId }) => {
    state.missions.delete(id);
    host.files.delete(`user_${deviceId}/missions/${id}.json`);
    changed();
    return null;
  });
  return state;
}
