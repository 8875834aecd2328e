import '../../testing';
import { fireEvent, render, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { installFakeHost } from '../../../test-support/fakeHost';
import { WindowControls } from './WindowControls';

function button(container: HTMLElement, key: string) {
  return container.querySelector(`[data-window-button="${key}"]`) as HTMLButtonElement;
}

describe('WindowControls', () => {
  it('is a drag strip whose buttons are not', () => {
    const { container } = render(<WindowControls />);
    const bar = container.firstElementChild as HTMLElement;
    expect(bar.hasAttribute('data-corvane-drag')).toBe(true);
    expect(bar.getAttribute('data-corvane-drag')).not.toBe('no-drag');
    expect(bar.style.height).toBe('32px');
    expect(bar.style.position).toBe('fixed');
    const labels = [...bar.querySelectorAll('button')].map((b) => [b.textContent, b.getAttribute('data-corvane-drag')]);
    expect(labels).toEqual([
      ['−', 'no-drag'],
      ['□', 'no-drag'],
      ['×', 'no-drag'],
    ]);
  });

  it.each([
    ['minimize', 'plugin:window|minimize'],
    ['maximize', 'plugin:window|toggle_maximize'],
    ['close', 'plugin:window|close'],
  ])('%s goes to %s of the main window', async (key, cmd) => {
    const host = installFakeHost();
    host.on(cmd, () => null);
    const { container } = render(<WindowControls />);
    fireEvent.click(button(container, key));
    await waitFor(() => expect(host.callsOf(cmd)).toHaveLength(1));
    expect(host.callsOf(cmd)[0].args).toEqual({ label: 'main' });
  });

  it('does nothing outside the host', () => {
    expect(window.__CORVANE_INTERNALS__).toBeUndefined();
    const { container } = render(<WindowControls />);
    expect(() => fireEvent.click(button(container, 'close'))).not.toThrow();
  });

  it.each([
    ['close', 'rgb(244, 67, 54)', 'rgb(255, 255, 255)'],
    ['minimize', 'rgba(0, 0, 0, 0.15)', 'rgb(0, 0, 0)'],
    ['maximize', 'rgba(0, 0, 0, 0.15)', 'rgb(0, 0, 0)'],
  ])('hovering %s', (key, bg, fg) => {
    const { container } = render(<WindowControls />);
    const b = button(container, key);
    fireEvent.mouseEnter(b);
    expect([b.style.backgroundColor, b.style.color]).toEqual([bg, fg]);
    fireEvent.mouseLeave(b);
    expect(b.style.backgroundColor).toBe('transparent');
  });
});
