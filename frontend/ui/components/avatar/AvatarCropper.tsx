import { useEffect, useRef, useState, type CSSProperties } from 'react';
import { themeService } from '../../theme/ThemeService';
import {
  CROP,
  CROP_EDGE,
  OUTPUT,
  PRE_LOAD_FLOOR,
  STAGE,
  coverFitScale,
  cropSourceRect,
  initialScale,
  scaleLabel,
  wheelScale,
  zoomInScale,
  zoomOutScale,
} from './cropGeometry';

export interface AvatarCropperProps {
  imageUrl: string;
  onCancel: () => void;
  onConfirm: (pngDataUrl: string) => void;
}

const CORNER = 16;
const MARK = '3px solid #07c160';
const corners: CSSProperties[] = [
  { top: -2, left: -2, borderTop: MARK, borderLeft: MARK },
  { top: -2, right: -2, borderTop: MARK, borderRight: MARK },
  { bottom: -2, left: -2, borderBottom: MARK, borderLeft: MARK },
  { bottom: -2, right: -2, borderBottom: MARK, borderRight: MARK },
];
// The stage outside the crop square is darkened by four panels around it.
const shades: CSSProperties[] = [
  { left: 0, top: 0, width: STAGE, height: CROP_EDGE },
  { left: 0, top: CROP_EDGE + CROP, width: STAGE, height: CROP_EDGE },
  { left: 0, top: CROP_EDGE, width: CROP_EDGE, height: CROP },
  { left: CROP_EDGE + CROP, top: CROP_EDGE, width: CROP_EDGE, height: CROP },
];
const roundButton: CSSProperties = {
  width: 40,
  height: 40,
  borderRadius: '50%',
  background: '#2a2a2a',
  border: '1px solid #444',
  color: '#ffffff',
  fontSize: '22px',
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
  cursor: 'default',
};
const headerButton: CSSProperties = { border: 'none', padding: '6px 14px', borderRadius: '6px', fontSize: '14px' };

export function AvatarCropper({ imageUrl, onCancel, onConfirm }: AvatarCropperProps) {
  const [scale, setScale] = useState(1);
  const [offset, setOffset] = useState({ x: 0, y: 0 });
  const [dragging, setDragging] = useState(false);
  const [dragStart, setDragStart] = useState({ x: 0, y: 0 });
  const [loaded, setLoaded] = useState(false);
  const [natural, setNatural] = useState({ w: 0, h: 0 });
  const imgRef = useRef<HTMLImageElement | null>(null);
  const stageRef = useRef<HTMLDivElement | null>(null);

  const floor = loaded ? coverFitScale(natural.w, natural.h) : PRE_LOAD_FLOOR;
  const floorRef = useRef(floor);
  // eslint-disable-next-line react-hooks/refs -- the wheel listener, bound once, reads the latest floor
  floorRef.current = floor;

  // React registers wheel listeners as passive; the stage must own its wheel to stop page scrolling.
  useEffect(() => {
    const stage = stageRef.current;
    if (!stage) return;
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      setScale((s) => wheelScale(s, e.deltaY, floorRef.current));
    };
    stage.addEventListener('wheel', onWheel, { passive: false });
    return () => stage.removeEventListener('wheel', onWheel);
  }, []);

  const onLoad = () => {
    const img = imgRef.current;
    if (!img) return;
    setNatural({ w: img.naturalWidth, h: img.naturalHeight });
    setScale(initialScale(img.naturalWidth, img.naturalHeight));
    setOffset({ x: 0, y: 0 });
    setLoaded(true);
  };

  const crop = (): string => {
    const img = imgRef.current;
    if (!img) return '';
    const canvas = document.createElement('canvas');
    canvas.width = OUTPUT;
    canvas.height = OUTPUT;
    let ctx: CanvasRenderingContext2D | null;
    try {
      ctx = canvas.getContext('2d');
    } catch {
      ctx = null;
    }
    if (!ctx) return '';
    const r = cropSourceRect(img.naturalWidth, img.naturalHeight, scale, offset.x, offset.y);
    ctx.drawImage(img, r.sx, r.sy, r.size, r.size, 0, 0, OUTPUT, OUTPUT);
    return canvas.toDataURL('image/png');
  };

  const confirm = () => {
    const url = crop();
    if (url) onConfirm(url);
  };

  const endDrag = () => setDragging(false);

  return (
    <div
      data-testid="cropper-backdrop"
      style={{
        position: 'fixed',
        inset: 0,
        background: 'rgba(0, 0, 0, 0.7)',
        zIndex: 100,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
      }}
      onClick={onCancel}
    >
      <div
        role="dialog"
        style={{ background: '#1a1a1a', borderRadius: '12px', boxShadow: '0 20px 60px rgba(0, 0, 0, 0.5)', overflow: 'hidden' }}
        onClick={(e) => e.stopPropagation()}
      >
        <div
          style={{
            height: 52,
            borderBottom: '1px solid #333',
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'space-between',
            padding: '0 12px',
          }}
        >
          <button type="button" style={{ ...headerButton, background: 'transparent', color: '#999' }} onClick={onCancel}>
            取消
          </button>
          <span style={{ fontSize: '16px', color: '#ffffff' }}>裁剪头像</span>
          <button
            type="button"
            disabled={!loaded}
            style={{
              ...headerButton,
              background: themeService.color('success'),
              color: '#ffffff',
              opacity: loaded ? 1 : 0.5,
            }}
            onClick={confirm}
          >
            确认
          </button>
        </div>
        <div
          ref={stageRef}
          data-testid="cropper-stage"
          style={{
            width: STAGE,
            height: STAGE,
            background: '#0a0a0a',
            position: 'relative',
            overflow: 'hidden',
            cursor: dragging ? 'grabbing' : 'grab',
            userSelect: 'none',
          }}
          onMouseDown={(e) => {
            e.preventDefault();
            setDragging(true);
            setDragStart({ x: e.clientX - offset.x, y: e.clientY - offset.y });
          }}
          onMouseMove={(e) => {
            if (dragging) setOffset({ x: e.clientX - dragStart.x, y: e.clientY - dragStart.y });
          }}
          onMouseUp={endDrag}
          onMouseLeave={endDrag}
        >
          <img
            ref={imgRef}
            src={imageUrl}
            alt=""
            draggable={false}
            decoding="sync"
            onLoad={onLoad}
            style={{
              position: 'absolute',
              // Sized rather than transformed: the same picture, without a composited layer.
              left: STAGE / 2 - (natural.w * scale) / 2 + offset.x,
              top: STAGE / 2 - (natural.h * scale) / 2 + offset.y,
              width: loaded ? natural.w * scale : undefined,
              height: loaded ? natural.h * scale : undefined,
              maxWidth: 'none',
              pointerEvents: 'none',
              opacity: loaded ? 1 : 0,
            }}
          />
          {shades.map((shade, i) => (
            <div key={i} style={{ position: 'absolute', background: 'rgba(0, 0, 0, 0.6)', pointerEvents: 'none', ...shade }} />
          ))}
          <div
            style={{
              position: 'absolute',
              left: CROP_EDGE,
              top: CROP_EDGE,
              width: CROP,
              height: CROP,
              border: '2px solid rgba(255, 255, 255, 0.9)',
              boxSizing: 'border-box',
              pointerEvents: 'none',
            }}
          >
            {corners.map((c, i) => (
              <span key={i} style={{ position: 'absolute', width: CORNER, height: CORNER, boxSizing: 'border-box', ...c }} />
            ))}
          </div>
          <div
            style={{
              position: 'absolute',
              bottom: 12,
              left: 0,
              right: 0,
              textAlign: 'center',
              fontSize: '13px',
              color: 'rgba(255, 255, 255, 0.6)',
              pointerEvents: 'none',
            }}
          >
            拖动移动，滚动缩放
          </div>
        </div>
        <div
          style={{
            height: 64,
            borderTop: '1px solid #333',
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
            gap: '20px',
            color: '#ffffff',
          }}
        >
          <button type="button" title="缩小" style={roundButton} onClick={() => setScale((s) => zoomOutScale(s, floor))}>
            −
          </button>
          <span data-testid="cropper-scale" style={{ minWidth: 48, textAlign: 'center' }}>
            {scaleLabel(scale)}
          </span>
          <button type="button" title="放大" style={roundButton} onClick={() => setScale((s) => zoomInScale(s, floor))}>
            +
          </button>
        </div>
      </div>
    </div>
  );
}
