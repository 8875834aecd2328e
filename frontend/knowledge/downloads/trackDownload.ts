// Runs one streamed download as a task of the download store.
import { useDownloadStore, type DownloadTask } from './downloadStore';

function failureText(err: unknown): string {
  if (typeof err === 'string') return err;
  if (err instanceof Error && err.message) return err.message;
  return '下载失败';
}

/**
 * Adds `task` to the store, then runs `start` (the host command). The host's events move the task on;
 * a failure the host reports without an event (folder or file not made, arguments refused) would leave
 * it "downloading" for good, so a rejection marks a task that is still running as failed.
 */
export async function runTrackedDownload(task: DownloadTask, start: () => Promise<string>): Promise<string> {
  useDownloadStore.getState().addTask(task);
  try {
    return await start();
  } catch (err) {
    const store = useDownloadStore.getState();
    if (store.tasks.get(task.id)?.status === 'downloading') store.errorTask(task.id, failureText(err));
    throw err;
  }
}
