import '../../ui/testing';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DisplayMessage } from './displayMessage';
import { AIMessageActions, replyDocumentTitle } from './MessageActions';
import '../../app/services';

const createDocument = vi.hoisted(() => vi.fn());
vi.mock('../../knowledge/useKnowledgeOperations', () => ({ createKnowledgeOperations: () => ({ createDocument }) }));

const reply = { id: 'a1', role: 'assistant', content: '## 结果\n\n你好' } as DisplayMessage;
const button = () => screen.getAllByRole('button')[1];

beforeEach(() => {
  vi.useFakeTimers();
  createDocument.mockReset().mockResolvedValue({ success: true, documentId: 'd' });
});
afterEach(() => vi.useRealTimers());

describe('save reply to the knowledge base', () => {
  it.each([
    [new Date(2024, 11, 24, 21, 5), 'AI_Response_12-24, 09:05 PM'],
    [new Date(2025, 0, 3, 9, 5), 'AI_Response_01-03, 09:05 AM'],
    [new Date(2025, 6, 1, 0, 30), 'AI_Response_07-01, 12:30 AM'],
  ])('titles a reply saved at %s as %s', (at, title) => {
    expect(replyDocumentTitle(at)).toBe(title);
  });

  it('sits after the copy button and saves the reply text at the top level, then shows the saved state for 1,500 ms', async () => {
    vi.setSystemTime(new Date(2024, 11, 24, 21, 5));
    render(<AIMessageActions message={reply} />);
    expect(screen.getAllByRole('button').map((b) => b.title)).toEqual(['复制', '保存到知识库']);
    await act(async () => fireEvent.click(button()));
    expect(createDocument).toHaveBeenCalledExactlyOnceWith('txt', null, {
      filename: 'AI_Response_12-24, 09:05 PM',
      content: reply.content,
    });
    expect(button().title).toBe('已保存');
    await act(async () => fireEvent.click(button()));
    await act(async () => vi.advanceTimersByTime(1499));
    expect(button().title).toBe('已保存');
    expect(createDocument).toHaveBeenCalledTimes(1);
    await act(async () => vi.advanceTimersByTime(1));
    expect(button().title).toBe('保存到知识库');
    await act(async () => fireEvent.click(button()));
    expect(createDocument).toHaveBeenCalledTimes(2);
  });

  it('a second click while the save runs makes no second document; a failed save keeps the first state', async () => {
    let finish!: (v: unknown) => void;
    createDocument.mockReturnValueOnce(new Promise((r) => (finish = r)));
    render(<AIMessageActions message={reply} />);
    fireEvent.click(button());
    fireEvent.click(button());
    expect(createDocument).toHaveBeenCalledTimes(1);
    await act(async () => finish({ success: false, error: 'disk full' }));
    expect(button().title).toBe('保存到知识库');
    await act(async () => fireEvent.click(button()));
    expect(createDocument).toHaveBeenCalledTimes(2);
  });
});
