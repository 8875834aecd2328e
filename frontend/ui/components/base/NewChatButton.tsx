import { memo } from 'react';
import { styleFactory } from '../../styles/StyleFactory';
import { mergeStyles } from '../../theme/styleTypes';
import { Icon } from './Icon';
import { useHover } from './useHover';

export interface NewChatButtonProps {
  onClick: () => Promise<unknown> | void;
  disabled?: boolean;
}

function NewChatButtonImpl({ onClick, disabled = false }: NewChatButtonProps) {
  const { isHovered, bind } = useHover();
  const s = styleFactory.createNewChatButtonStyles();
  const style = mergeStyles(s.base, disabled && s.disabled, isHovered && !disabled && s.base[':hover'], { opacity: disabled ? 0.6 : 1 });
  return (
    <button
      type="button"
      style={style}
      disabled={disabled}
      onClick={async () => {
        if (!disabled) await onClick();
      }}
      {...(disabled ? {} : bind)}
    >
      <Icon name="add" size={16} variant="filled" />
      新建
    </button>
  );
}

export const NewChatButton = memo(NewChatButtonImpl);
NewChatButton.displayName = 'NewChatButton';
