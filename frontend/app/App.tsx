import { useCallback, useEffect, useLayoutEffect, useRef, useState, type MouseEvent } from 'react';
import type { ProcessMessageArgs, SendInputArgs } from '../agent/messageProcessor';
import { afterFirstPaint, firstScreenCommitted } from '../data/app/firstPaint';
import { useAppInitialization } from '../data/app/useAppInitialization';
import { useChatApp } from './useChatApp';
import { appInitializer } from './startup';
import { useChatStore } from '../data/chat/chatStore';
import { loadedOnFirstUse } from '../ui/loadedOnFirstUse';
import { KnowledgePageSlot, NotificationCenterSlot } from './appSlots';
import { recordCurrentView } from './currentView';
// What one subsystem lends another registers with the layers below; the run's plugins come with the first run.
import './services';
import { registerRunPluginsLoader } from '../agent/tools/runPlugins';
import { ChatArea } from '../chat/ChatArea';
import { WindowControls } from '../ui/components/layout/WindowControls';
import { ModelsProvider } from '../chat/messages/ModelsContext';
import { Sidebar } from '../ui/components/sidebar/Sidebar';
import { Toolbar } from '../ui/components/sidebar/Toolbar';
import { injectPageStyles } from '../ui/pageStyles';
import { styleFactory } from '../ui/styles/StyleFactory';
import { runSend } from './sendFlow';

injectPageStyles();
registerRunPluginsLoader(() => import('./runPlugins'));

// The agent engine and the models page are not on the first screen: their code arrives on first use.
const agentEngine = () => import('../agent/messageProcessor');
const addUserMessage = async (args: SendInputArgs) => (await agentEngine()).addUserMessage(args);
const processMessage = async (args: ProcessMessageArgs) => (await agentEngine()).processMessage(args);
const ModelManager = loadedOnFirstUse(async () => (await import('../extensions/models/ModelManager')).ModelManager);

const fill = { flex: 1, minHeight: 0, display: 'flex', flexDirection: 'column' } as const;

export function App() {
  const {
    activeConversationId,
    loadMessages,
    loadConversations,
    models,
    activeModelId,
    refreshModels,
    isAIManagerActive,
    isKnowledgeBaseActive,
    createConversation,
    addMessage,
    replaceMessage,
    toggleAIManager,
    toggleKnowledgeBase,
    selectModel,
    addModel,
    deleteModel,
  } = useChatApp();
  const setLoading = useChatStore((s) => s.setLoading);
  const { initializeApp, handleConversationChange } = useAppInitialization(
    { loadConversations, refreshModels, loadMessages, activeConversationId },
    appInitializer,
  );

  // The send in progress is the root's own: the store's loading flag also follows message loads.
  const controllerRef = useRef<AbortController | null>(null);
  const [sending, setSending] = useState(false);

  useEffect(() => {
    const suppress = (e: Event) => e.preventDefault();
    document.addEventListener('contextmenu', suppress);
    return () => document.removeEventListener('contextmenu', suppress);
  }, []);

  useLayoutEffect(firstScreenCommitted, []);

  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    // A failed start-up is logged by the initializer itself.
    afterFirstPaint(() => initializeApp().catch(() => {}));
  }, [initializeApp]);

  useEffect(() => {
    void handleConversationChange();
  }, [handleConversationChange]);

  const handleSend = useCallback(
    async (text: string) => {
      if (controllerRef.current) return;
      const controller = new AbortController();
      controllerRef.current = controller;
      setSending(true);
      try {
        await runSend(text, {
          activeConversationId,
          activeModelId,
          signal: controller.signal,
          setLoading,
          createConversation,
          addMessage,
          replaceMessage,
          addUserMessage,
          processMessage,
        });
      } finally {
        controllerRef.current = null;
        setSending(false);
      }
    },
    [activeConversationId, activeModelId, setLoading, createConversation, addMessage, replaceMessage],
  );

  const handleStop = useCallback(() => {
    controllerRef.current?.abort();
  }, []);

  const onToggleAIManager = useCallback(() => {
    const wasShown = isAIManagerActive;
    toggleAIManager();
    recordCurrentView(wasShown ? 'chat' : 'models');
  }, [isAIManagerActive, toggleAIManager]);

  const onToggleKnowledgeBase = useCallback(() => {
    const wasShown = isKnowledgeBaseActive;
    toggleKnowledgeBase();
    recordCurrentView(wasShown ? 'chat' : 'knowledge');
  }, [isKnowledgeBaseActive, toggleKnowledgeBase]);

  const onDoubleClickChat = useCallback(
    (_e: MouseEvent) => {
      if (isAIManagerActive) {
        toggleAIManager();
        recordCurrentView('chat');
      } else if (isKnowledgeBaseActive) {
        toggleKnowledgeBase();
        recordCurrentView('chat');
      }
    },
    [isAIManagerActive, isKnowledgeBaseActive, toggleAIManager, toggleKnowledgeBase],
  );

  const s = styleFactory.createAppStyles();
  let page;
  if (isAIManagerActive) {
    page = (
      <div style={fill}>
        <ModelManager
          models={models}
          activeModelId={activeModelId}
          onSelectModel={selectModel}
          onAddModel={addModel}
          onDeleteModel={deleteModel}
        />
      </div>
    );
  } else if (isKnowledgeBaseActive) {
    page = (
      <div style={fill}>
        <KnowledgePageSlot onDocumentsChanged={loadConversations} />
      </div>
    );
  } else {
    page = <ChatArea onSendMessage={handleSend} onStopGeneration={handleStop} sending={sending} />;
  }

  return (
    <ModelsProvider models={models}>
      <div style={s.container} data-testid="app">
        <WindowControls />
        <NotificationCenterSlot />
        <Toolbar
          isAIManagerActive={isAIManagerActive}
          isKnowledgeBaseActive={isKnowledgeBaseActive}
          onToggleAIManager={onToggleAIManager}
          onToggleKnowledgeBase={onToggleKnowledgeBase}
        />
        <div style={s.mainContent}>
          <Sidebar onDoubleClickChat={onDoubleClickChat} />
          <div style={{ flex: 1, display: 'flex', flexDirection: 'column', minHeight: 0, minWidth: 0, overflow: 'hidden' }}>{page}</div>
        </div>
      </div>
    </ModelsProvider>
  );
}

export default App;
