import { useEffect, useState, type CSSProperties, type MouseEventHandler } from 'react';
import { createLogger } from '../../../data/logging/logger';
import { styleFactory } from '../../styles/StyleFactory';
import { themeService } from '../../theme/ThemeService';
import { Icon } from '../base/Icon';
import { isImageDataUrl, loadStoredAvatar } from './avatarStorage';

const log = createLogger('Avatar');

export interface AvatarProps {
  type: 'user' | 'ai';
  show?: boolean;
  size?: 'sm' | 'md' | 'lg';
  style?: CSSProperties;
  onClick?: MouseEventHandler<HTMLDivElement>;
  clickable?: boolean;
  logo?: string;
  name?: string;
  avatarUrl?: string;
}

export function Avatar({ type, show = true, size = 'md', style, onClick, clickable = false, logo, name, avatarUrl }: AvatarProps) {
  const [loaded, setLoaded] = useState<string | null>(null);

  useEffect(() => {
    if (type !== 'user' || avatarUrl) return;
    let live = true;
    loadStoredAvatar()
      .then((value) => {
        if (live && value) setLoaded(value);
      })
      .catch((error) => log.error('Failed to load user avatar:', error));
    return () => {
      live = false;
    };
  }, [type, avatarUrl]);

  if (!show) return null;

  const s = styleFactory.createAvatarStyles();
  const boxStyle: CSSProperties = {
    ...s.container,
    ...s.size[size],
    ...(type === 'user' ? s.user : s.ai),
    ...style,
    cursor: 'default',
    ...(clickable ? { transition: 'all 0.2s' } : {}),
  };

  const picture = type === 'user' ? [avatarUrl, loaded].find(isImageDataUrl) : undefined;
  let content;
  if (type === 'ai' && logo) {
    content = <img src={logo} alt={name || 'AI'} style={{ width: '100%', height: '100%', objectFit: 'contain' }} />;
  } else if (picture) {
    content = <img src={picture} alt="User avatar" style={{ width: '100%', height: '100%', objectFit: 'cover' }} />;
  } else if (type === 'user') {
    content = <Icon name="account-circle" size={24} color={themeService.color('success')} />;
  } else {
    content = <Icon name="ai" size={24} color={themeService.color('primary')} />;
  }

  return (
    <div style={boxStyle} onClick={clickable ? onClick : undefined} data-avatar={type}>
      {content}
    </div>
  );
}
