// The panel at the head of an assistant reply: what the run behind it did, step by step.
import { memo, useEffect, useLayoutEffect, useRef, useState, type CSSProperties } from 'react';
import {
  formatCollaborationDuration,
  getCollaborationStatusColor,
  useCollaborationActive,
  useCollaborationSession,
  type CollaborationEvent,
  type CollaborationSession,
} from './AGIStore';
import { getModelDisplayInfo } from './modelDisplay';
import { sessionCounter, sessionSummary } from './panelTexts';

/** A piece of text in each size and weight the panel shows, for finding their fonts ahead of the first reply. */
export const PANEL_FONT_PIECES = [
  '<div style="font-size: 12px">[等待中] 等待协作开始...</div>',
  '<div style="font-size: 11px">主模型 输出最终结果，协作完成</div>',
  '<div style="font-size: 10px">1/2 事件 0.1s</div>',
  '<div style="font-size: 10px; font-weight: 600">1 子模型</div>',
  '<div style="font-size: 11px; font-weight: 500">正在调用子模型 model</div>',
  '<div style="font-size: 9px">主 M</div>',
];

const ellipsis: CSSProperties = { overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' };

function ModelMark({ modelName }: { modelName: string }) {
  const info = getModelDisplayInfo(modelName);
  if (info.iconUrl) {
    return (
      <img
        src={info.iconUrl}
        alt={info.name}
        title={info.name}
        style={{ width: 14, height: 14, borderRadius: '50%', objectFit: 'cover', flexShrink: 0 }}
      />
    );
  }
  return (
    <span
      title={info.name}
      style={{
        width: 14,
        height: 14,
        borderRadius: '50%',
        background: info.color,
        fontSize: 9,
        display: 'inline-flex',
        alignItems: 'center',
        justifyContent: 'center',
        flexShrink: 0,
      }}
    >
      {info.icon}
    </span>
  );
}

export const CollaborationEventRow = memo(function CollaborationEventRow({ event, index }: { event: CollaborationEvent; index: number }) {
  const running = event.status === 'running';
  const border = running ? '1px solid rgba(16, 185, 129, 0.3)' : '1px solid #e0e0e0';
  return (
    <div
      data-testid="collaboration-event"
      style={{
        width: 'calc(50% - 3px)',
        minHeight: 28,
        padding: '4px 6px',
        borderRadius: 8,
        boxSizing: 'border-box',
        transition: 'all 0.3s ease',
        background: running ? 'rgba(236, 253, 245, 0.8)' : '#f9f9f9',
        border,
        borderLeft: `2px solid ${getCollaborationStatusColor(event.status) ?? '#e0e0e0'}`,
      }}
    >
      <div style={{ display: 'flex', gap: 6, alignItems: 'center' }}>
        <span
          style={{
            width: 16,
            height: 16,
            borderRadius: '50%',
            background: '#10b981',
            color: '#fff',
            fontSize: 10,
            fontWeight: 600,
            flexShrink: 0,
            display: 'inline-flex',
            alignItems: 'center',
            justifyContent: 'center',
          }}
        >
          {index + 1}
        </span>
        <div style={{ display: 'flex', flexDirection: 'column', gap: 2, minWidth: 0, flex: 1 }}>
          <div style={{ display: 'flex', alignItems: 'center', gap: 4, minWidth: 0 }}>
            <span style={{ fontSize: 11, fontWeight: 500, flex: 1, minWidth: 0, ...ellipsis }}>{event.title}</span>
            <ModelMark modelName={event.actor?.modelName ?? ''} />
          </div>
          {event.description ? <div style={{ color: '#888', fontSize: 10, ...ellipsis }}>{event.description}</div> : null}
        </div>
      </div>
    </div>
  );
});

export function CollaborationSessionView({ session, isActive }: { session: CollaborationSession; isActive: boolean }) {
  const [expanded, setExpanded] = useState(false);
  const [bodyHeight, setBodyHeight] = useState(0);
  const [now, setNow] = useState(() => Date.now());
  const contentRef = useRef<HTMLDivElement>(null);
  const eventCount = session.events.length;

  useEffect(() => {
    if (!isActive || session.status === 'completed') return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [isActive, session.status]);

  useLayoutEffect(() => {
    setBodyHeight(expanded ? (contentRef.current?.scrollHeight ?? 0) : 0);
  }, [expanded, eventCount]);

  const elapsed = formatCollaborationDuration(session.startTime, session.endTime ?? now);

  return (
    <div
      data-testid="collaboration-panel"
      style={{
        width: '100%',
        borderRadius: 8,
        margin: 0,
        overflow: 'hidden',
        transition: 'all 0.3s ease',
        fontSize: 12,
        background: isActive ? 'rgba(16, 185, 129, 0.03)' : 'transparent',
        border: isActive ? '1px solid rgba(16, 185, 129, 0.2)' : '1px solid rgba(0, 0, 0, 0.04)',
      }}
    >
      <div
        data-testid="collaboration-header"
        onClick={() => setExpanded((v) => !v)}
        style={{
          display: 'flex',
          alignItems: 'center',
          padding: '6px 12px',
          minHeight: 28,
          cursor: 'default',
          boxSizing: 'border-box',
          borderBottom: expanded ? '1px solid rgba(0, 0, 0, 0.06)' : 'none',
        }}
      >
        <div data-testid="collaboration-counter" style={{ width: 60, flexShrink: 0, color: '#999', fontSize: 10 }}>
          {sessionCounter(session.events)}
        </div>
        <div
          data-testid="collaboration-summary"
          style={{ flex: 1, margin: '0 8px', textAlign: 'center', color: '#666', fontSize: 11, minWidth: 0, ...ellipsis }}
        >
          {sessionSummary(session)}
        </div>
        <div data-testid="collaboration-elapsed" style={{ width: 60, flexShrink: 0, textAlign: 'right', color: '#999', fontSize: 10 }}>
          {elapsed}
        </div>
      </div>
      <div style={{ maxHeight: bodyHeight, overflow: 'hidden', transition: 'max-height 0.3s ease' }}>
        <div ref={contentRef} style={{ padding: 8 }}>
          {eventCount === 0 ? (
            <div style={{ textAlign: 'center', color: '#999', fontSize: 11, padding: 12 }}>
              <div style={{ fontSize: 12, marginBottom: 4 }}>[等待中]</div>
              <div>等待协作开始...</div>
            </div>
          ) : (
            <div style={{ display: 'flex', flexWrap: 'wrap', gap: 6 }}>
              {session.events.map((event, index) => (
                <CollaborationEventRow key={event.id} event={event} index={index} />
              ))}
            </div>
          )}
        </div>
      </div>
    </div>
  );
}

export function CollaborationPanel({ messageId }: { messageId: string }) {
  const session = useCollaborationSession(messageId);
  const isActive = useCollaborationActive(messageId);
  if (!session) return null;
  return <CollaborationSessionView session={session} isActive={isActive} />;
}

export function MessageCollaborationPanel({ messageId }: { messageId: string }) {
  return (
    <div style={{ maxWidth: '70%' }}>
      <CollaborationPanel messageId={messageId} />
    </div>
  );
}
