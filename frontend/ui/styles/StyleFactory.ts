import { AuthStyleFactory } from './AuthStyleFactory';
import { BaseStyleFactory } from './BaseStyleFactory';
import { ChatStyleFactory } from './ChatStyleFactory';
import { KnowledgeBaseStyleFactory } from './KnowledgeBaseStyleFactory';
import { LayoutStyleFactory } from './LayoutStyleFactory';
import { ModelsStyleFactory } from './ModelsStyleFactory';
import { defaultTheme } from '../theme/defaultTheme';

// One facade over the style groups; components ask it for their records at render time.
export class StyleFactory {
  readonly base = new BaseStyleFactory(defaultTheme);
  readonly chat = new ChatStyleFactory(defaultTheme);
  readonly models = new ModelsStyleFactory(defaultTheme);
  readonly layout = new LayoutStyleFactory(defaultTheme);
  readonly knowledgeBase = new KnowledgeBaseStyleFactory();
  readonly auth = new AuthStyleFactory(defaultTheme);

  createButtonStyles = () => this.base.createButtonStyles();
  createInputStyles = () => this.base.createInputStyles();
  createModalStyles = () => this.base.createModalStyles();
  createIconButtonStyles = () => this.base.createIconButtonStyles();
  createIconButtonCursorStyles = (disabled = false) => this.base.createIconButtonCursorStyles(disabled);
  createAvatarStyles = () => this.base.createAvatarStyles();
  createNewModelFormStyles = () => this.base.createNewModelFormStyles();
  createInteractiveButtonBase = () => this.base.createInteractiveButtonBase();
  createCursorStyles = () => this.base.createCursorStyles();
  createGlobalAnimationStyles = () => this.base.createGlobalAnimationStyles();
  createGlobalResetStyle = () => this.base.createGlobalResetStyle();
  createBodyStyle = () => this.base.createBodyStyle();
  createScrollbarStyles = () => this.base.createScrollbarStyles();
  createScrollableContainer = () => this.base.createScrollableContainer();
  createGlobalStyles = () => this.base.createGlobalStyles();

  createChatInputStyles = () => this.chat.createChatInputStyles();
  createNewChatButtonStyles = () => this.chat.createNewChatButtonStyles();
  createChatListStyles = () => this.chat.createChatListStyles();
  createMessageListStyles = () => this.chat.createMessageListStyles();
  createMessageStyles = () => this.chat.createMessageStyles();
  createMessageBubbleStyles = () => this.chat.createMessageBubbleStyles();
  createMessageActionsStyles = () => this.chat.createMessageActionsStyles();
  createMessageAttachmentCardStyles = () => this.chat.createMessageAttachmentCardStyles();
  createChatItemStyles = () => this.chat.createChatItemStyles();
  createMarkdownStyles = () => this.chat.createMarkdownStyles();

  createModelGridStyles = () => this.models.createModelGridStyles();
  createModelContainerStyles = () => this.models.createModelContainerStyles();
  createModelItemStyles = () => this.models.createModelItemStyles();
  createNewModelsStyles = () => this.models.createNewModelsStyles();

  createAppStyles = () => this.layout.createAppStyles();
  createSidebarStyles = () => this.layout.createSidebarStyles();
  createChatAreaStyles = () => this.layout.createChatAreaStyles();
  createToolbarStyles = () => this.layout.createToolbarStyles();
  createWindowControlStyles = () => this.layout.createWindowControlStyles();

  createDocumentItemStyles = () => this.knowledgeBase.createDocumentItemStyles();

  createFormStyles = () => this.auth.createFormStyles();
}

export const styleFactory = new StyleFactory();
