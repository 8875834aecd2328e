// The live steps of every reply's run, keyed by the reply's message id; memory only.
import { create } from 'zustand';
import { devtools } from 'zustand/middleware';
import type { ActionSource, GridActionGroup } from '../memory/types';

export type CollaborationEventType =
  | 'intent_analyzed'
  | 'decision_made'
  | 'submodel_called'
  | 'tool_executing'
  | 'tool_completed'
  | 'submodel_completed'
  | 'submodel_failed'
  | 'fallback_triggered'
  | 'response_generating'
  | 'result_evaluated';

export type CollaborationStatus = 'running' | 'completed' | 'failed';

export interface CollaborationEvent {
  id: string;
  type: CollaborationEventType;
  status: CollaborationStatus;
  title: string;
  description: string;
  actor: ActionSource;
  startTime: number;
}

export interface CollaborationSession {
  messageId: string;
  conversationId?: string;
  userInput?: string;
  events: CollaborationEvent[];
  startTime: number;
  status: CollaborationStatus;
  endTime?: number;
  error?: string;
}

const EVENT_TYPE_OF_ACTION: Record<string, CollaborationEventType> = {
  analyze_intent: 'intent_analyzed',
  make_decision: 'decision_made',
  reflect: 'decision_made',
  call_submodel: 'submodel_called',
  submodel_start: 'submodel_called',
  receive_task: 'submodel_called',
  call_tool: 'tool_executing',
  tool_call_start: 'tool_executing',
  process_tool_result: 'tool_completed',
  tool_call_result: 'tool_completed',
  complete_task: 'submodel_completed',
  submodel_complete: 'submodel_completed',
  fail_task: 'submodel_failed',
  fallback: 'fallback_triggered',
  main_model_thinking: 'response_generating',
  evaluate_result: 'result_evaluated',
};

interface AGIState {
  sessions: Record<string, CollaborationSession>;
  createSession(messageId: string, init: { conversationId?: string; userInput?: string }): void;
  syncFromGrids(messageId: string, groups: GridActionGroup[]): void;
  completeSession(messageId: string): void;
  failSession(messageId: string, error: string): void;
}

function rebuildEvents(current: CollaborationEvent[], groups: GridActionGroup[]): CollaborationEvent[] {
  const index = new Map(current.map((e, i) => [e.id, i]));
  const kept = [...current];
  const added: CollaborationEvent[] = [];
  for (const group of groups) {
    for (const action of group.actions) {
      const type = EVENT_TYPE_OF_ACTION[action.actionType];
      if (!type) continue;
      const status: CollaborationStatus = action.status === 'running' ? 'running' : action.status === 'failed' ? 'failed' : 'completed';
      const fields = {
        type,
        status,
        title: action.description,
        description: action.output || action.input || '',
        actor: action.source,
      };
      const at = index.get(action.id);
      if (at !== undefined) {
        const old = kept[at];
        const changed =
          old.type !== fields.type ||
          old.status !== fields.status ||
          old.title !== fields.title ||
          old.description !== fields.description ||
          old.actor !== fields.actor;
        // Unchanged events keep their identity so their rows don't render again.
        if (changed) kept[at] = { ...old, ...fields };
      } else {
        index.set(action.id, kept.length + added.length);
        added.push({ id: action.id, ...fields, startTime: action.timestamp });
      }
    }
  }
  return [...kept, ...added];
}

export const useAGIStore = create<AGIState>()(
  devtools(
    (set, get) => {
      const change = (messageId: string, label: string, fn: (s: CollaborationSession) => CollaborationSession) => {
        const session = get().sessions[messageId];
        if (!session) return;
        set((state) => ({ sessions: { ...state.sessions, [messageId]: fn(session) } }), false, label);
      };
      return {
        sessions: {},
        createSession(messageId, init) {
          if (get().sessions[messageId]) return;
          const session: CollaborationSession = {
            messageId,
            conversationId: init.conversationId,
            userInput: init.userInput,
            events: [],
            startTime: Date.now(),
            status: 'running',
          };
          set((state) => ({ sessions: { ...state.sessions, [messageId]: session } }), false, 'agi/createSession');
        },
        syncFromGrids(messageId, groups) {
          change(messageId, 'agi/syncFromGrids', (s) => {
            const events = rebuildEvents(s.events, groups);
            const same = events.length === s.events.length && events.every((e, i) => e === s.events[i]);
            return same ? s : { ...s, events };
          });
        },
        completeSession(messageId) {
          change(messageId, 'agi/completeSession', (s) => ({ ...s, status: 'completed', endTime: Date.now() }));
        },
        failSession(messageId, error) {
          change(messageId, 'agi/failSession', (s) => ({ ...s, status: 'failed', endTime: Date.now(), error }));
        },
      };
    },
    { name: 'AGIStore' },
  ),
);

export const AGIStore = useAGIStore;

export function useCollaborationSession(messageId: string): CollaborationSession | undefined {
  return useAGIStore((state) => state.sessions[messageId]);
}

export function useCollaborationActive(messageId: string): boolean {
  return useAGIStore((state) => state.sessions[messageId]?.status === 'running');
}

export function getCollaborationStatusColor(status: string): string | undefined {
  switch (status) {
    case 'running':
      return '#1890ff';
    case 'completed':
      return '#52c41a';
    case 'failed':
      return '#ff4d4f';
    default:
      return undefined;
  }
}

export function formatCollaborationDuration(startTime: number, endTime?: number): string {
  const elapsed = (endTime || Date.now()) - startTime;
  if (elapsed < 1000) return `${elapsed}ms`;
  if (elapsed < 60_000) return `${(Math.floor(elapsed / 100) / 10).toFixed(1)}s`;
  const minutes = Math.floor(elapsed / 60_000);
  const seconds = Math.floor((elapsed % 60_000) / 1000);
  return `${minutes}m ${seconds}s`;
}
