import '../../testing';
import { act, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { Button, buttonStyle } from './Button';
import { ChatItem } from './ChatItem';
import { clampMenuPosition, ContextMenu, type ContextMenuItem } from './ContextMenu';
import { Icon } from './Icon';
import { Modal } from './Modal';
import { NewChatButton } from './NewChatButton';
import { useHover } from './useHover';

function setWindow(w: number, h: number) {
  Object.defineProperty(window, 'innerWidth', { configurable: true, value: w });
  Object.defineProperty(window, 'innerHeight', { configurable: true, value: h });
}

describe('useHover', () => {
  it('a delayed hover left early never fires onEnter', () => {
    vi.useFakeTimers();
    const onEnter = vi.fn();
    const onLeave = vi.fn();
    const opts = { delay: 300, onEnter, onLeave };
    const { result } = renderHook(() => useHover(opts));
    act(() => result.current.bind.onMouseEnter());
    act(() => vi.advanceTimersByTime(200));
    act(() => result.current.bind.onMouseLeave());
    act(() => vi.advanceTimersByTime(500));
    expect(result.current.isHovered).toBe(false);
    expect(onEnter).not.toHaveBeenCalled();
    expect(onLeave).toHaveBeenCalledTimes(1);
    act(() => result.current.bind.onMouseEnter());
    act(() => vi.advanceTimersByTime(300));
    expect(result.current.isHovered).toBe(true);
    expect(onEnter).toHaveBeenCalledTimes(1);
    vi.useRealTimers();
  });
});

describe('Button style merge order', () => {
  const caller = { minWidth: '120px', backgroundColor: 'pink', ':hover': { backgroundColor: 'red' } };
  it.each([
    ['idle', false, false, { backgroundColor: 'pink', minWidth: '120px' }],
    ['hovered', false, true, { backgroundColor: 'red' }],
    ['disabled + hovered', true, true, { backgroundColor: 'pink', opacity: 0.5 }],
  ])('%s', (_n, disabled, hovered, expected) => {
    const s = buttonStyle('primary', 'md', disabled, hovered, caller);
    expect(s).toMatchObject(expected);
    expect(s).not.toHaveProperty(':hover');
  });

  it('variant hover applies only when enabled', () => {
    expect(buttonStyle('primary', 'sm', false, true).backgroundColor).toBe('#388e3c');
    expect(buttonStyle('primary', 'sm', true, true).backgroundColor).toBe('#4caf50');
    expect(buttonStyle('secondary', 'lg', false, false)).toMatchObject({ height: '48px', fontSize: '16px' });
  });

  it('renders a native button of the given type', () => {
    render(<Button type="submit">保存</Button>);
    expect(screen.getByRole('button', { name: '保存' }).getAttribute('type')).toBe('submit');
  });
});

describe('Modal', () => {
  it('closes on the backdrop only and has no header without title', () => {
    const onClose = vi.fn();
    const { rerender } = render(
      <Modal isOpen onClose={onClose}>
        <p>内容</p>
      </Modal>,
    );
    expect(screen.queryByRole('heading')).toBeNull();
    fireEvent.click(screen.getByText('内容'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByTestId('modal-backdrop'));
    expect(onClose).toHaveBeenCalledTimes(1);
    rerender(
      <Modal isOpen onClose={onClose} title="标题" size="sm">
        x
      </Modal>,
    );
    expect(screen.getByRole('heading', { level: 3 }).textContent).toBe('标题');
    fireEvent.click(screen.getByText('×'));
    expect(onClose).toHaveBeenCalledTimes(2);
    rerender(<Modal isOpen={false} onClose={onClose} />);
    expect(screen.queryByTestId('modal-backdrop')).toBeNull();
  });
});

describe('clampMenuPosition', () => {
  it.each([
    [1920, 1080, { x: 1900, y: 1000 }, { x: 1790, y: 970 }],
    [1920, 1080, { x: 100, y: 100 }, { x: 100, y: 100 }],
    [1920, 1080, { x: 1790, y: 970 }, { x: 1790, y: 970 }],
    [1920, 1080, { x: 1791, y: 971 }, { x: 1790, y: 970 }],
    [800, 600, { x: 700, y: 10 }, { x: 670, y: 10 }],
  ])('%ix%i %o → %o', (w, h, at, expected) => {
    setWindow(w, h);
    expect(clampMenuPosition(at)).toEqual(expected);
  });
});

describe('ContextMenu', () => {
  function setup() {
    setWindow(1920, 1080);
    const onClose = vi.fn();
    const copy = vi.fn();
    const sub = vi.fn();
    const items: ContextMenuItem[] = [
      { id: 'copy', label: '复制', onClick: copy },
      { id: 'more', label: '更多', children: [{ id: 'sub', label: '子项', onClick: sub, danger: true }] },
    ];
    render(
      <div>
        <span>outside</span>
        <ContextMenu items={items} visible position={{ x: 5, y: 5 }} onClose={onClose} />
      </div>,
    );
    return { onClose, copy, sub };
  }

  it('an entry with children stays open and reveals its submenu', () => {
    const { onClose, sub } = setup();
    const more = screen.getByText('更多').closest('button')!;
    expect(more.textContent).toContain('›');
    fireEvent.click(more);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseEnter(more);
    const child = screen.getByText('子项');
    expect((child as HTMLElement).style.color).toBe('rgb(244, 67, 54)');
    fireEvent.click(child);
    expect(sub).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('a plain entry runs its action and closes', () => {
    const { onClose, copy } = setup();
    fireEvent.click(screen.getByText('复制'));
    expect(copy).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['Escape', () => fireEvent.keyDown(document, { key: 'Escape' })],
    ['outside click', () => fireEvent.click(screen.getByText('outside'))],
  ])('closes on %s', (_n, act) => {
    const { onClose } = setup();
    act();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('is attached to the body and placed at the clamped point', () => {
    setWindow(1920, 1080);
    render(<ContextMenu items={[]} visible position={{ x: 1900, y: 1000 }} onClose={() => {}} />);
    const menu = screen.getByRole('menu');
    expect(menu.parentElement).toBe(document.body);
    expect([menu.style.left, menu.style.top]).toEqual(['1790px', '970px']);
  });
});

describe('ChatItem rename', () => {
  function renderItem(title = '旧标题') {
    setWindow(1920, 1080);
    const onRename = vi.fn(async () => {});
    const onDelete = vi.fn(async () => {});
    const onSelect = vi.fn();
    render(<ChatItem id="c1" title={title} isActive={false} onSelect={onSelect} onRename={onRename} onDelete={onDelete} />);
    fireEvent.contextMenu(screen.getByText(title), { clientX: 10, clientY: 10 });
    fireEvent.click(screen.getByText('重命名'));
    const input = screen.getByRole('textbox') as HTMLInputElement;
    return { input, onRename, onDelete, onSelect };
  }

  it.each([
    ['same title', '旧标题', null],
    ['empty', '', null],
    ['spaces only', '   ', null],
    ['trimmed', '  新标题  ', '新标题'],
    ['plain', '新标题', '新标题'],
  ])('Enter with %s', async (_n, text, expected) => {
    const { input, onRename } = renderItem();
    expect(input.value).toBe('旧标题');
    expect(document.activeElement).toBe(input);
    fireEvent.change(input, { target: { value: text } });
    await act(async () => {
      fireEvent.keyDown(input, { key: 'Enter' });
    });
    if (expected === null) expect(onRename).not.toHaveBeenCalled();
    else expect(onRename).toHaveBeenCalledExactlyOnceWith('c1', expected);
    expect(screen.queryByRole('textbox')).toBeNull();
  });

  it('blur commits; Escape cancels', async () => {
    let r = renderItem();
    fireEvent.change(r.input, { target: { value: 'B' } });
    await act(async () => {
      fireEvent.blur(r.input);
    });
    expect(r.onRename).toHaveBeenCalledExactlyOnceWith('c1', 'B');
    await act(async () => {});
    document.body.innerHTML = '';
    r = renderItem();
    fireEvent.change(r.input, { target: { value: 'C' } });
    await act(async () => {
      fireEvent.keyDown(r.input, { key: 'Escape' });
      fireEvent.blur(r.input);
    });
    expect(r.onRename).not.toHaveBeenCalled();
    expect(screen.queryByRole('textbox')).toBeNull();
  });

  it('an IME composition Enter does not commit', async () => {
    const { input, onRename } = renderItem();
    fireEvent.change(input, { target: { value: '你好' } });
    await act(async () => {
      fireEvent.keyDown(input, { key: 'Enter', isComposing: true });
      fireEvent.keyDown(input, { key: 'Enter', keyCode: 229 });
    });
    expect(onRename).not.toHaveBeenCalled();
    expect(screen.getByRole('textbox')).toBeTruthy();
    await act(async () => {
      fireEvent.keyDown(input, { key: 'Enter' });
    });
    expect(onRename).toHaveBeenCalledExactlyOnceWith('c1', '你好');
  });

  it('delete from the menu, without selecting the row', async () => {
    setWindow(1920, 1080);
    const onDelete = vi.fn(async () => {});
    const onSelect = vi.fn();
    render(<ChatItem id="c9" title="T" isActive onSelect={onSelect} onRename={vi.fn()} onDelete={onDelete} />);
    const row = screen.getByTestId('chat-item');
    const ev = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 3, clientY: 4 });
    act(() => {
      row.dispatchEvent(ev);
    });
    expect(ev.defaultPrevented).toBe(true);
    fireEvent.click(screen.getByText('删除'));
    expect(onDelete).toHaveBeenCalledWith('c9');
    expect(onSelect).not.toHaveBeenCalled();
    expect(screen.queryByRole('menu')).toBeNull();
    fireEvent.click(row);
    expect(onSelect).toHaveBeenCalledWith('c9');
  });
});

describe('Icon', () => {
  it.each([
    ['folder', 'outlined'],
    ['account-circle', 'outlined'],
    ['add', 'filled'],
    ['send', 'filled'],
  ])('%s in auto is %s', (name, variant) => {
    const { container } = render(<Icon name={name} />);
    expect(container.querySelector('svg')!.getAttribute('data-variant')).toBe(variant);
  });

  it('unknown names render nothing; document icons ignore colour', () => {
    expect(render(<Icon name="nope" />).container.innerHTML).toBe('');
    const docx = render(<Icon name="document-docx" size={40} color="red" />).container.querySelector('svg')!;
    expect(docx.getAttribute('viewBox')).toBe('0 0 32 40');
    expect(docx.textContent).toBe('W');
    expect(docx.style.color).toBe('');
  });

  it.each([
    ['document-txt', 65, 40 / 65],
    ['document-docx', 40, 1],
    ['document-folder', 65, 24 / 65],
  ])('%s at %i px draws its shadow one pixel lower, under the icon, without a CSS filter', (name, size, dy) => {
    const svg = render(<Icon name={name} size={size} />).container.querySelector('svg')!;
    const shadow = svg.firstElementChild!;
    expect(shadow.hasAttribute('data-shadow')).toBe(true);
    expect(shadow.getAttribute('fill')).toBe('rgba(0, 0, 0, 0.15)');
    expect(Number(/translate\(0 ([\d.]+)\)/.exec(shadow.getAttribute('transform')!)![1])).toBeCloseTo(dy, 6);
    expect(svg.style.filter).toBe('');
  });

  it('has a drawing for every name', async () => {
    const { iconPaths } = await import('./iconPaths');
    expect(Object.keys(iconPaths)).toHaveLength(27);
    for (const name of Object.keys(iconPaths)) {
      const { container, unmount } = render(<Icon name={name} />);
      expect(container.querySelector('svg')).not.toBeNull();
      unmount();
    }
  });
});

describe('NewChatButton', () => {
  it('calls onClick unless disabled', () => {
    const onClick = vi.fn();
    const { rerender } = render(<NewChatButton onClick={onClick} />);
    const btn = screen.getByRole('button', { name: '新建' });
    fireEvent.click(btn);
    expect(onClick).toHaveBeenCalledTimes(1);
    rerender(<NewChatButton onClick={onClick} disabled />);
    fireEvent.click(btn);
    expect(onClick).toHaveBeenCalledTimes(1);
    expect(btn.style.opacity).toBe('0.6');
  });
});
