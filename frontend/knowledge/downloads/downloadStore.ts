// The agent's downloads since the page was loaded, for the notification centre; memory only.
import { create } from 'zustand';
import { devtools } from 'zustand/middleware';

export type DownloadStatus = 'downloading' | 'completed' | 'error';

export interface DownloadTask {
  id: string;
  url: string;
  fileName: string;
  savePath: string;
  total: number;
  downloaded: number;
  percentage: number;
  status: DownloadStatus;
  startTime: number;
  error?: string;
}

export interface DownloadState {
  tasks: Map<string, DownloadTask>;
  addTask(task: DownloadTask): void;
  updateProgress(id: string, fields: Partial<DownloadTask>): void;
  completeTask(id: string): void;
  errorTask(id: string, error: string): void;
  removeTask(id: string): void;
  clearCompleted(): void;
  getActiveTasks(): DownloadTask[];
  getAllTasks(): DownloadTask[];
}

// Every change makes a new map (readers compare by identity), also when the id is unknown.
function changed(
  tasks: Map<string, DownloadTask>,
  id: string,
  fields: (task: DownloadTask) => Partial<DownloadTask>,
): { tasks: Map<string, DownloadTask> } {
  const next = new Map(tasks);
  const task = next.get(id);
  if (task) next.set(id, { ...task, ...fields(task) });
  return { tasks: next };
}

export const useDownloadStore = create<DownloadState>()(
  devtools(
    (set, get) => ({
      tasks: new Map(),
      addTask: (task) => set((s) => ({ tasks: new Map(s.tasks).set(task.id, task) })),
      updateProgress: (id, fields) => set((s) => changed(s.tasks, id, () => ({ ...fields, status: 'downloading' }))),
      completeTask: (id) => set((s) => changed(s.tasks, id, () => ({ status: 'completed', percentage: 100 }))),
      errorTask: (id, error) => set((s) => changed(s.tasks, id, () => ({ status: 'error', error }))),
      removeTask: (id) =>
        set((s) => {
          const next = new Map(s.tasks);
          next.delete(id);
          return { tasks: next };
        }),
      clearCompleted: () => set((s) => ({ tasks: new Map([...s.tasks].filter(([, t]) => t.status !== 'completed')) })),
      getActiveTasks: () => [...get().tasks.values()].filter((t) => t.status === 'downloading'),
      getAllTasks: () => [...get().tasks.values()],
    }),
    { name: 'DownloadStore' },
  ),
);
