import { useUIStore } from '../../stores/uiStore';
import { styleFactory } from '../../styles/StyleFactory';
import { themeService } from '../../theme/ThemeService';
import { AvatarSelector } from '../avatar/AvatarSelector';
import { Icon } from '../base/Icon';
import { useHover } from '../base/useHover';

export interface ToolbarProps {
  isAIManagerActive: boolean;
  isKnowledgeBaseActive: boolean;
  onToggleAIManager: () => void;
  onToggleKnowledgeBase: () => void;
}

type Page = 'chat' | 'knowledge' | 'models';

function ToolButton({
  title,
  icon,
  iconSize,
  current,
  onClick,
}: {
  title: string;
  icon: string;
  iconSize: number;
  current: boolean;
  onClick: () => void;
}) {
  const { isHovered, bind } = useHover();
  const b = styleFactory.createInteractiveButtonBase();
  return (
    <div role="button" title={title} style={{ ...b.base, ...(isHovered ? b.hover : {}) }} onClick={onClick} {...bind}>
      <Icon name={icon} size={iconSize} color={themeService.color(current ? 'success' : 'disabled')} />
    </div>
  );
}

export function Toolbar({ isAIManagerActive, isKnowledgeBaseActive, onToggleAIManager, onToggleKnowledgeBase }: ToolbarProps) {
  const toggleSidebar = useUIStore((s) => s.toggleSidebar);
  const avatarHover = useHover();
  const s = styleFactory.createToolbarStyles();
  const shown: Page = isAIManagerActive ? 'models' : isKnowledgeBaseActive ? 'knowledge' : 'chat';

  // The button of the page already shown folds the sidebar; another page's button switches to it.
  const go = (target: Page) => {
    if (target === shown) toggleSidebar();
    else if (target === 'chat') (shown === 'models' ? onToggleAIManager : onToggleKnowledgeBase)();
    else if (target === 'knowledge') onToggleKnowledgeBase();
    else onToggleAIManager();
  };

  return (
    <div style={s.container} data-testid="toolbar">
      <div style={s.topSection}>
        <div
          title="点击更换头像"
          style={{ ...s.avatarContainer, backgroundColor: themeService.color(avatarHover.isHovered ? 'hover' : 'border') }}
          {...avatarHover.bind}
        >
          <AvatarSelector size="md" />
        </div>
        <ToolButton title="消息" icon="chat-bubble-outline" iconSize={16} current={shown === 'chat'} onClick={() => go('chat')} />
        <ToolButton title="知识库" icon="folder" iconSize={17} current={shown === 'knowledge'} onClick={() => go('knowledge')} />
      </div>
      <div style={s.bottomSection}>
        <ToolButton title="市场" icon="ai" iconSize={16} current={shown === 'models'} onClick={() => go('models')} />
      </div>
    </div>
  );
}
