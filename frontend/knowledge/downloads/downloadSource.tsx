// Downloads in the notification centre: the host's download events kept in the download store, one row a task.
import { formatBytes } from '../../data/utils/formatBytes';
import type { DownloadCompletePayload, DownloadErrorPayload, DownloadProgressPayload } from './downloadEvents';
import { useDownloadStore, type DownloadTask } from './downloadStore';
import { styleFactory } from '../../ui/styles/StyleFactory';
import { NotificationRowHead } from '../../ui/components/notifications/NotificationRowHead';
import { listenAll, type NotificationSource } from '../../ui/components/notifications/notificationSource';

function startDownloadEvents(): () => void {
  const store = () => useDownloadStore.getState();
  return listenAll({
    'download-progress': (p: DownloadProgressPayload) =>
      store().updateProgress(p.id, {
        fileName: p.file_name,
        savePath: p.save_path,
        total: p.total,
        downloaded: p.downloaded,
        percentage: p.percentage,
      }),
    'download-complete': (p: DownloadCompletePayload) => store().completeTask(p.id),
    'download-error': (p: DownloadErrorPayload) => store().errorTask(p.id, p.error),
  }).stop;
}

function DownloadRow({ task }: { task: DownloadTask }) {
  const s = styleFactory.layout.createNotificationCenterStyles();
  const removeTask = useDownloadStore((st) => st.removeTask);
  let status;
  if (task.status === 'downloading') {
    status = (
      <>
        <div style={s.track}>
          <div style={s.fill(task.percentage)} data-testid="download-bar" />
        </div>
        <div style={s.numbers}>
          <span>{task.percentage}%</span>
          <span>
            {formatBytes(task.downloaded)} / {formatBytes(task.total)}
          </span>
        </div>
      </>
    );
  } else if (task.status === 'completed') {
    status = <div style={s.done}>下载完成 ({formatBytes(task.total)})</div>;
  } else {
    status = <div style={s.failed}>{task.error || '下载失败'}</div>;
  }
  return (
    <div style={s.row()} data-testid="download-row" data-status={task.status}>
      <NotificationRowHead name={task.fileName} tag="下载" onRemove={() => removeTask(task.id)} />
      {status}
    </div>
  );
}

function DownloadRows() {
  const tasks = useDownloadStore((st) => st.tasks);
  return (
    <>
      {[...tasks.values()].map((task) => (
        <DownloadRow key={task.id} task={task} />
      ))}
    </>
  );
}

const arrowDown = (
  <svg width="14" height="14" viewBox="0 0 24 24" fill="#52c41a" aria-hidden="true">
    <path d="M12 21l-9-9h6V3h6v9h6z" />
  </svg>
);

export const downloadSource: NotificationSource = {
  key: 'downloads',
  start: startDownloadEvents,
  useHasRows: () => useDownloadStore((st) => st.tasks.size > 0),
  button: { icon: arrowDown },
  Rows: DownloadRows,
};
