import '../../testing';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '../../../test-support/fakeHost';
import { Avatar } from './Avatar';
import { AvatarCropper } from './AvatarCropper';
import { AvatarSelector, pickedImageUrl } from './AvatarSelector';
import { avatarKey } from './avatarStorage';
import { coverFitScale, cropSourceRect, initialScale, wheelScale, zoomInScale, zoomOutScale } from './cropGeometry';

const PNG = 'data:image/png;base64,iVBORw0KGgo=';

describe('crop geometry', () => {
  it.each([
    [1200, 600, 0.5, 1],
    [150, 100, 3, 3],
    [60, 60, 5, 5],
    [200, 200, 1.5, 1.5],
    [1000, 1000, 0.3, 1],
  ])('%ix%i: cover-fit %f, opens at %f', (w, h, cover, start) => {
    expect(coverFitScale(w, h)).toBeCloseTo(cover);
    expect(initialScale(w, h)).toBeCloseTo(start);
  });

  it.each([
    ['wheel down', () => wheelScale(1, 10, 0.5), 0.95],
    ['wheel up', () => wheelScale(1, -10, 0.5), 1.05],
    ['wheel up at ceiling', () => wheelScale(3, -1, 0.5), 3],
    ['wheel down at floor', () => wheelScale(0.52, 1, 0.5), 0.5],
    ['minus', () => zoomOutScale(1, 0.5), 0.9],
    ['minus at floor', () => zoomOutScale(0.55, 0.5), 0.5],
    ['plus', () => zoomInScale(1, 0.5), 1.1],
    ['plus at ceiling', () => zoomInScale(2.95, 0.5), 3],
    ['floor above ceiling: wheel', () => wheelScale(5, -1, 5), 5],
    ['floor above ceiling: plus', () => zoomInScale(5, 5), 5],
    ['floor above ceiling: minus', () => zoomOutScale(5, 5), 5],
  ])('%s', (_n, f, expected) => {
    expect(f()).toBeCloseTo(expected);
  });

  it.each([
    ['1000² untouched: the central 300²', [1000, 1000, 1, 0, 0], { sx: 350, sy: 350, size: 300 }],
    ['200² at 1.5: the whole picture', [200, 200, 1.5, 0, 0], { sx: 0, sy: 0, size: 200 }],
    ['dragged right by 100', [1000, 1000, 1, 100, 0], { sx: 250, sy: 350, size: 300 }],
    ['1200x600 at 1', [1200, 600, 1, 0, 0], { sx: 450, sy: 150, size: 300 }],
  ])('%s', (_n, [w, h, s, x, y], rect) => {
    const r = cropSourceRect(w, h, s, x, y);
    expect(r.sx).toBeCloseTo(rect.sx);
    expect(r.sy).toBeCloseTo(rect.sy);
    expect(r.size).toBeCloseTo(rect.size);
  });

  it('a centred picture at any allowed scale covers the crop square', () => {
    for (const [w, h] of [
      [1200, 600],
      [150, 100],
      [301, 2000],
    ]) {
      for (let s = coverFitScale(w, h); s <= 3; s += 0.05) {
        const r = cropSourceRect(w, h, s, 0, 0);
        expect(r.sx).toBeGreaterThanOrEqual(-1e-9);
        expect(r.sy).toBeGreaterThanOrEqual(-1e-9);
        expect(r.sx + r.size).toBeLessThanOrEqual(w + 1e-9);
        expect(r.sy + r.size).toBeLessThanOrEqual(h + 1e-9);
      }
    }
  });
});

describe('pickedImageUrl', () => {
  it.each([
    ['jpg', 'data:image/jpeg;base64,QUJD'],
    ['jpeg', 'data:image/jpeg;base64,QUJD'],
    ['png', 'data:image/png;base64,QUJD'],
    ['gif', 'data:image/gif;base64,QUJD'],
    ['webp', 'data:image/webp;base64,QUJD'],
    ['txt', null],
    ['svg', null],
    ['PNG', null],
  ])('%s → %s', (fileType, url) => {
    expect(pickedImageUrl(JSON.stringify({ content: 'QUJD', fileType, filename: 'a', path: '/a' }))).toBe(url);
  });
});

describe('Avatar', () => {
  it.each([
    ['no stored avatar', null, 'account-circle'],
    ['a stored PNG data URL', PNG, 'img'],
    ['a stored value that is not an image data URL', 'javascript:alert(1)', 'account-circle'],
    ['an http address', 'http://example.org/a.png', 'account-circle'],
  ])('user avatar with %s', async (_n, stored, shown) => {
    const host = installFakeHost();
    if (stored) host.write(await avatarKey(), stored);
    const { container } = render(<Avatar type="user" />);
    await act(async () => {});
    await waitFor(() => {
      if (shown === 'img') expect(container.querySelector('img')!.getAttribute('src')).toBe(PNG);
      else expect(container.querySelector(`[data-icon="${shown}"]`)).not.toBeNull();
    });
    expect(container.querySelector('img') !== null).toBe(shown === 'img');
  });

  it('ai avatar shows the logo or the ai icon; show=false draws nothing', () => {
    installFakeHost();
    const a = render(<Avatar type="ai" logo="/logos/x.png" name="GPT" />);
    expect(a.container.querySelector('img')!.getAttribute('alt')).toBe('GPT');
    a.unmount();
    const b = render(<Avatar type="ai" />);
    expect(b.container.querySelector('[data-icon="ai"]')).not.toBeNull();
    b.unmount();
    expect(render(<Avatar type="ai" show={false} />).container.innerHTML).toBe('');
  });

  it('onClick only when clickable', () => {
    const onClick = vi.fn();
    const { container, rerender } = render(<Avatar type="ai" onClick={onClick} />);
    fireEvent.click(container.firstElementChild!);
    expect(onClick).not.toHaveBeenCalled();
    rerender(<Avatar type="ai" onClick={onClick} clickable />);
    fireEvent.click(container.firstElementChild!);
    expect(onClick).toHaveBeenCalledTimes(1);
  });
});

describe('AvatarSelector', () => {
  it.each([
    [
      'a text file',
      () => JSON.stringify({ content: 'aGk=', fileType: 'txt', filename: 'a.txt', path: '/a.txt' }),
      'Please select an image file (jpg, png, gif, webp)',
    ],
    ['a cancelled dialog', () => Promise.reject('用户取消选择'), 'Failed to select image:'],
  ])('picking %s opens nothing and logs', async (_n, answer, logged) => {
    const host = installFakeHost();
    host.on('open_document_dialog', answer);
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<AvatarSelector />);
    await act(async () => {
      fireEvent.click(screen.getByTestId('avatar-selector'));
    });
    await waitFor(() => expect(err.mock.calls.some((c) => String(c[0]).includes(logged))).toBe(true));
    expect(screen.queryByText('裁剪头像')).toBeNull();
  });

  it('a picked picture opens the cropper; cancel closes without saving', async () => {
    const host = installFakeHost();
    host.on('open_document_dialog', () =>
      JSON.stringify({ content: 'iVBORw0KGgo=', fileType: 'png', filename: 'me.png', path: '/me.png' }),
    );
    render(<AvatarSelector />);
    await act(async () => {
      fireEvent.click(screen.getByTestId('avatar-selector'));
    });
    await screen.findByText('裁剪头像');
    expect((screen.getByText('确认') as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText('拖动移动，滚动缩放')).toBeTruthy();
    fireEvent.click(screen.getByText('取消'));
    expect(screen.queryByText('裁剪头像')).toBeNull();
    expect(host.callsOf('save_data')).toHaveLength(0);
  });
});

describe('AvatarCropper', () => {
  function loadImage(w: number, h: number) {
    const img = document.querySelector('[data-testid="cropper-stage"] img') as HTMLImageElement;
    Object.defineProperty(img, 'naturalWidth', { value: w });
    Object.defineProperty(img, 'naturalHeight', { value: h });
    fireEvent.load(img);
  }

  it('opens at the start scale and zooms within its bounds', () => {
    render(<AvatarCropper imageUrl={PNG} onCancel={() => {}} onConfirm={() => {}} />);
    loadImage(150, 100);
    expect(screen.getByTestId('cropper-scale').textContent).toBe('300%');
    fireEvent.click(screen.getByTitle('放大'));
    expect(screen.getByTestId('cropper-scale').textContent).toBe('300%');
    fireEvent.click(screen.getByTitle('缩小'));
    expect(screen.getByTestId('cropper-scale').textContent).toBe('300%');
    expect((screen.getByText('确认') as HTMLButtonElement).disabled).toBe(false);
  });

  it('a wide picture zooms by buttons and wheel', () => {
    render(<AvatarCropper imageUrl={PNG} onCancel={() => {}} onConfirm={() => {}} />);
    loadImage(1200, 600);
    const scale = () => screen.getByTestId('cropper-scale').textContent;
    expect(scale()).toBe('100%');
    fireEvent.click(screen.getByTitle('放大'));
    expect(scale()).toBe('110%');
    fireEvent.wheel(screen.getByTestId('cropper-stage'), { deltaY: 100 });
    expect(scale()).toBe('105%');
    fireEvent.wheel(screen.getByTestId('cropper-stage'), { deltaY: -100 });
    fireEvent.click(screen.getByTitle('缩小'));
    expect(scale()).toBe('100%');
  });

  it('backdrop cancels; clicks inside the dialog do not', () => {
    const onCancel = vi.fn();
    render(<AvatarCropper imageUrl={PNG} onCancel={onCancel} onConfirm={() => {}} />);
    fireEvent.click(screen.getByText('裁剪头像'));
    expect(onCancel).not.toHaveBeenCalled();
    fireEvent.click(screen.getByTestId('cropper-backdrop'));
    expect(onCancel).toHaveBeenCalledTimes(1);
  });

  it('dragging moves the picture by the pointer travel', () => {
    render(<AvatarCropper imageUrl={PNG} onCancel={() => {}} onConfirm={() => {}} />);
    loadImage(1000, 1000);
    const stage = screen.getByTestId('cropper-stage');
    const img = stage.querySelector('img')!;
    fireEvent.mouseDown(stage, { clientX: 10, clientY: 10 });
    fireEvent.mouseMove(stage, { clientX: 60, clientY: 30 });
    fireEvent.mouseUp(stage);
    fireEvent.mouseMove(stage, { clientX: 500, clientY: 500 });
    expect([img.style.left, img.style.top]).toEqual(['-250px', '-280px']);
  });
});
