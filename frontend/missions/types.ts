// The host's mission record as the front-end reads it, and what a new mission is made from.

export type TriggerTypeName = 'Cron' | 'Interval' | 'Once';
export type MissionStatusName = 'Active' | 'Completed' | 'Failed';

export interface MissionTrigger {
  trigger_type: TriggerTypeName;
  cron: string | null;
  interval_secs: number | null;
}

export interface MissionWorkflow {
  prompt: string;
  model_id: string | null;
  tools: string[];
}

export interface Mission {
  id: string;
  name: string;
  description: string;
  conversation_id: string;
  trigger: MissionTrigger;
  workflow: MissionWorkflow;
  status: MissionStatusName;
  created_at: number;
  next_execution_time: number | null;
}

/** A new mission as the mission tool hands it over; the trigger type is lower case here only. */
export interface MissionRequest {
  name: string;
  description?: string;
  conversation_id: string;
  trigger_type: string;
  cron?: string;
  interval_secs?: number;
  prompt: string;
  model_id?: string;
}
