import { useEffect, useState } from 'react';
import { invoke } from '../../../bridge';
import { createLogger } from '../../../data/logging/logger';
import { Avatar } from './Avatar';
import { AvatarCropper } from './AvatarCropper';
import { loadStoredAvatar, saveStoredAvatar } from './avatarStorage';

const log = createLogger('AvatarSelector');
const IMAGE_TYPES = ['jpg', 'jpeg', 'png', 'gif', 'webp'];

export interface AvatarSelectorProps {
  currentAvatarUrl?: string;
  size?: 'sm' | 'md' | 'lg';
  onAvatarChange?: (dataUrl: string) => void;
}

interface PickedDocument {
  content?: string;
  fileType?: string;
}

/** The picked file as an image data URL, or null when it is not one of the accepted pictures. */
export function pickedImageUrl(answer: string): string | null {
  const picked = JSON.parse(answer) as PickedDocument;
  const fileType = String(picked.fileType ?? '');
  if (!IMAGE_TYPES.includes(fileType)) return null;
  const mediaType = fileType === 'jpg' ? 'jpeg' : fileType;
  return `data:image/${mediaType};base64,${picked.content ?? ''}`;
}

export function AvatarSelector({ currentAvatarUrl, size = 'md', onAvatarChange }: AvatarSelectorProps) {
  const [current, setCurrent] = useState<string | undefined>(currentAvatarUrl);
  const [cropping, setCropping] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    loadStoredAvatar()
      .then((value) => {
        if (live && value) setCurrent(value);
      })
      .catch((error) => log.error('Failed to load avatar:', error));
    return () => {
      live = false;
    };
  }, []);

  const pick = async () => {
    try {
      const answer = await invoke<string | null>('open_document_dialog');
      if (!answer) return;
      const url = pickedImageUrl(answer);
      if (!url) {
        log.error('Please select an image file (jpg, png, gif, webp)');
        return;
      }
      setCropping(url);
    } catch (error) {
      log.error('Failed to select image:', error);
    }
  };

  const save = async (dataUrl: string) => {
    try {
      await saveStoredAvatar(dataUrl);
      setCurrent(dataUrl);
      onAvatarChange?.(dataUrl);
      setCropping(null);
      log.info('Avatar saved successfully');
    } catch (error) {
      log.error('Failed to save avatar:', error);
    }
  };

  return (
    <>
      <div
        data-testid="avatar-selector"
        style={{ cursor: 'pointer', borderRadius: '8px', overflow: 'hidden' }}
        onClick={(e) => {
          e.stopPropagation();
          void pick();
        }}
      >
        <Avatar type="user" size={size} avatarUrl={current} clickable />
      </div>
      {cropping ? <AvatarCropper imageUrl={cropping} onCancel={() => setCropping(null)} onConfirm={save} /> : null}
    </>
  );
}
