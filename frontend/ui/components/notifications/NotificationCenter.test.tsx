import '../../testing';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeHost, type FakeHost } from '../../../test-support/fakeHost';
import { useDownloadStore, type DownloadTask } from '../../../knowledge/downloads/downloadStore';
import { NotificationCenterSlot } from '../../../app/appSlots';
import { NotificationCenterView } from './NotificationCenter';
import { downloadSource } from '../../../knowledge/downloads/downloadSource';
import type { NotificationSource } from './notificationSource';

const initial = useDownloadStore.getState();
let host: FakeHost;

function task(id: string, fields: Partial<DownloadTask> = {}): DownloadTask {
  return {
    id,
    url: 'http://h/x',
    fileName: `${id}.zip`,
    savePath: `/d/${id}.zip`,
    total: 0,
    downloaded: 0,
    percentage: 0,
    status: 'downloading',
    startTime: 1,
    ...fields,
  };
}

const progress = (id: string, downloaded: number, total: number, percentage: number) => ({
  id,
  url: 'http://h/x',
  file_name: `${id}-real.zip`,
  save_path: `/d/${id}-real.zip`,
  total,
  downloaded,
  percentage,
});

async function mounted() {
  const view = render(<NotificationCenterSlot />);
  await waitFor(() => expect(host.listenerCount()).toBe(4)); // the three download events and "mission-changed"
  return view;
}

const rows = () => screen.queryAllByTestId('download-row');
const openDropdown = () => fireEvent.click(screen.getByTestId('notification-button-downloads'));

beforeEach(() => {
  useDownloadStore.setState(initial, true);
  host = installFakeHost();
});

describe('NotificationCenter with downloads', () => {
  it('draws nothing without rows, and a button that opens the list once a task is added', async () => {
    const { container } = await mounted();
    expect(container.innerHTML).toBe('');
    host.emit('download-progress', progress('ghost', 1, 2, 50));
    expect(useDownloadStore.getState().tasks.size).toBe(0); // an unknown id adds nothing
    expect(container.innerHTML).toBe('');

    act(() => useDownloadStore.getState().addTask(task('a')));
    const bar = screen.getByTestId('notification-center');
    expect(bar.style).toMatchObject({ position: 'fixed', top: '0px', right: '150px', zIndex: '1000' });
    expect(bar.getAttribute('data-corvane-drag')).toBe('no-drag');
    openDropdown();
    expect(screen.getByTestId('notification-dropdown').style.right).toBe('-125px');
    expect(rows()).toHaveLength(1);
    expect(rows()[0].textContent).toContain('a.zip');
    expect(rows()[0].textContent).toContain('下载');
    expect(rows()[0].textContent).toContain('0%');
    expect(rows()[0].textContent).toContain('0 B / 0 B');
    openDropdown();
    expect(screen.queryByTestId('notification-dropdown')).toBeNull();
  });

  it('turns the three events into row states', async () => {
    await mounted();
    act(() => {
      for (const id of ['a', 'b', 'c']) useDownloadStore.getState().addTask(task(id));
    });
    openDropdown();
    act(() => {
      host.emit('download-progress', progress('a', 1536, 3072, 50));
      host.emit('download-progress', progress('b', 2621440, 2621440, 100));
      host.emit('download-complete', { id: 'b', url: 'http://h/x', file_name: 'b', save_path: '/d/b', total: 2621440 });
      host.emit('download-error', { id: 'c', url: 'http://h/x', error: '下载失败: HTTP 404 Not Found - http://h/x' });
    });
    const [a, b, c] = rows();
    expect(a.textContent).toContain('a-real.zip');
    expect(a.textContent).toContain('50%');
    expect(a.textContent).toContain('1.5 KB / 3 KB');
    expect(screen.getByTestId('download-bar').style.width).toBe('50%');
    expect(b.textContent).toContain('下载完成 (2.5 MB)');
    expect(b.querySelector('[data-testid="download-bar"]')).toBeNull();
    expect(c.textContent).toContain('下载失败: HTTP 404 Not Found - http://h/x');
    act(() => useDownloadStore.getState().errorTask('a', ''));
    expect(rows()[0].textContent).toContain('下载失败');
  });

  it('never fills the bar beyond its track', async () => {
    await mounted();
    act(() => useDownloadStore.getState().addTask(task('a')));
    openDropdown();
    act(() => host.emit('download-progress', progress('a', 300, 100, 255)));
    expect(screen.getByTestId('download-bar').style.width).toBe('100%');
  });

  it('removes a row on ×, ignores later events for it and keeps the open state while hidden', async () => {
    const { container } = await mounted();
    act(() => useDownloadStore.getState().addTask(task('a')));
    openDropdown();
    fireEvent.click(screen.getByTestId('notification-remove'));
    expect(container.innerHTML).toBe('');
    act(() => host.emit('download-progress', progress('a', 1, 2, 50)));
    expect(useDownloadStore.getState().tasks.size).toBe(0);
    act(() => useDownloadStore.getState().addTask(task('b')));
    expect(screen.getByTestId('notification-dropdown')).toBeTruthy(); // still open
  });

  it('closes on a press outside the centre, not inside it', async () => {
    await mounted();
    act(() => useDownloadStore.getState().addTask(task('a')));
    openDropdown();
    fireEvent.mouseDown(rows()[0]);
    expect(screen.getByTestId('notification-dropdown')).toBeTruthy();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByTestId('notification-dropdown')).toBeNull();
  });

  it('ends its subscriptions on unmount, also those still being set up', async () => {
    const view = await mounted();
    view.unmount();
    await waitFor(() => expect(host.listenerCount()).toBe(0));
    host.latency = 20;
    const early = render(<NotificationCenterSlot />);
    early.unmount();
    await new Promise((r) => setTimeout(r, 80));
    expect(host.listenerCount()).toBe(0);
  });
});

describe('NotificationCenterView with a second source', () => {
  function fakeSource(): NotificationSource & { set(n: boolean): void; started: number; stopped: number } {
    let setShown: (v: boolean) => void = () => {};
    const src = {
      key: 'other',
      started: 0,
      stopped: 0,
      start() {
        src.started++;
        return () => void src.stopped++;
      },
      useHasRows() {
        const [shown, set] = useState(false);
        setShown = set;
        return shown;
      },
      set: (v: boolean) => act(() => setShown(v)),
      button: { icon: <span>M</span>, title: '任务' },
      Rows: ({ onClose }: { onClose(): void }) => (
        <div data-testid="other-row" onClick={onClose}>
          other
        </div>
      ),
    };
    return src;
  }

  it('puts each source’s button and rows in order, and lets a row close the dropdown', async () => {
    const other = fakeSource();
    const view = render(<NotificationCenterView sources={[downloadSource, other]} />);
    expect(other.started).toBe(1);
    await waitFor(() => expect(host.listenerCount()).toBe(3));
    other.set(true);
    expect(screen.queryByTestId('notification-button-downloads')).toBeNull();
    expect(screen.getByTestId('notification-button-other').title).toBe('任务');
    act(() => useDownloadStore.getState().addTask(task('a')));
    const buttons = [...screen.getByTestId('notification-center').querySelectorAll('button')].map((b) => b.dataset.testid);
    expect(buttons).toEqual(['notification-button-downloads', 'notification-button-other']);
    fireEvent.click(screen.getByTestId('notification-button-other'));
    expect(screen.getByTestId('notification-dropdown').style.right).toBe('-75px');
    const list = screen.getByTestId('notification-dropdown').firstElementChild!;
    expect(list.className).toBe('auto-hide-scrollbar');
    expect([...list.children].map((c) => c.getAttribute('data-testid'))).toEqual(['download-row', 'other-row']);
    fireEvent.click(screen.getByTestId('other-row'));
    expect(screen.queryByTestId('notification-dropdown')).toBeNull();
    view.unmount();
    expect(other.stopped).toBe(1);
  });
});
