import { act, renderHook, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../../test-support/fakeHost';
import { useChatStore } from '../chat/chatStore';
import { errorHandlingService } from '../errors/ErrorHandlingService';
import { modelOrchestration } from '../models/ModelOrchestration';
import { storageProvider } from '../storage/HostStorageProvider';
import { AppInitializer } from './AppInitializer';
import { useAppInitialization } from './useAppInitialization';
import { useChatApp } from '../../app/useChatApp';
import { useModelState } from './useModelState';

let host: FakeHost;
let consoleError: ReturnType<typeof vi.spyOn>;
const initialChat = useChatStore.getState();

beforeEach(() => {
  host = installFakeHost();
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
  useChatStore.setState(initialChat, true);
  errorHandlingService.clearHistory();
});

describe('AppInitializer', () => {
  it('runs its steps once, in order, each waiting for the one before', async () => {
    const order: string[] = [];
    const init = new AppInitializer([
      () => {
        order.push('resources');
      },
      async () => {
        await new Promise((r) => setTimeout(r, 5));
        order.push('triggers');
      },
    ]);
    await init.initializeApp();
    await init.initializeApp();
    expect(order).toEqual(['resources', 'triggers']);
    expect(init.isInitialized).toBe(true);
  });

  it('writes the failure to the console, passes it on and runs every step again next time', async () => {
    const boom = new Error('init_scheduler failed');
    let calls = 0;
    const first = vi.fn();
    const init = new AppInitializer([
      first,
      () => {
        calls += 1;
        if (calls === 1) throw boom;
      },
    ]);
    await expect(init.initializeApp()).rejects.toBe(boom);
    expect(consoleError).toHaveBeenCalledWith('Initialization failed:', boom);
    expect(init.isInitialized).toBe(false);
    await init.initializeApp();
    expect(first).toHaveBeenCalledTimes(2);
    expect(init.isInitialized).toBe(true);
  });

  it('loads the active conversation and reports a failed load without passing it on', async () => {
    const init = new AppInitializer([]);
    const loader = vi.fn(async (_id: string) => {});
    await init.handleConversationChange(null, loader);
    await init.handleConversationChange('', loader);
    expect(loader).not.toHaveBeenCalled();
    await init.handleConversationChange('c1', loader);
    expect(loader).toHaveBeenCalledWith('c1');
    await init.handleConversationChange('c2', async () => {
      throw new Error('read failed');
    });
    expect(errorHandlingService.getErrorHistory()[0].context).toEqual({
      source: 'InitializationService',
      action: 'handleConversationChange',
    });
  });
});

describe('useAppInitialization', () => {
  it('loads conversations and then models after the sequence, and nothing when it fails', async () => {
    const order: string[] = [];
    const deps = {
      loadConversations: vi.fn(async () => void order.push('conversations')),
      refreshModels: vi.fn(async () => void order.push('models')),
      loadMessages: vi.fn(async () => {}),
      activeConversationId: null,
    };
    const ok = new AppInitializer([() => void order.push('step')]);
    const { result } = renderHook(() => useAppInitialization(deps, ok));
    await result.current.initializeApp();
    expect(order).toEqual(['step', 'conversations', 'models']);

    const failing = new AppInitializer([
      () => {
        throw new Error('no device');
      },
    ]);
    const second = renderHook(() => useAppInitialization(deps, failing));
    await expect(second.result.current.initializeApp()).rejects.toThrow('no device');
    expect(deps.loadConversations).toHaveBeenCalledTimes(1);
    expect(deps.refreshModels).toHaveBeenCalledTimes(1);
  });
});

describe('useModelState', () => {
  it('holds a stale stored selection until the first refresh clears it from the state', async () => {
    const dir = `user_${await storageProvider.getDeviceId()}/models`;
    host.write(`${dir}/selected_model_id`, 'model_gone');
    const { result } = renderHook(() => useModelState());
    await waitFor(() => expect(result.current.activeModelId).toBe('model_gone'));
    await act(() => result.current.refreshModels());
    expect(result.current.activeModelId).toBeNull();
    expect(result.current.models).toEqual([]);
  });

  it('adds, selects and deletes through the model service', async () => {
    const { result } = renderHook(() => useModelState());
    await act(() => result.current.addModel({ provider: 'GLM', modelName: 'glm-4', apiKey: 'k', baseUrl: '' }));
    const [model] = result.current.models;
    expect(model.modelName).toBe('glm-4');
    await act(() => result.current.selectModel(model.id));
    expect(result.current.getActiveModel()?.id).toBe(model.id);
    await act(() => result.current.selectModel('model_unknown'));
    expect(result.current.activeModelId).toBe('model_unknown');
    expect(result.current.getActiveModel()).toBeUndefined();
    await act(() => result.current.selectModel(model.id));
    const clear = vi.spyOn(modelOrchestration, 'clearSelectedModelId');
    const remove = vi.spyOn(modelOrchestration, 'deleteModel');
    await act(() => result.current.deleteModel(model.id));
    expect(clear.mock.invocationCallOrder[0]).toBeLessThan(remove.mock.invocationCallOrder[0]);
    expect(result.current.activeModelId).toBeNull();
    expect(result.current.models).toEqual([]);
  });

  it('reports a failed addition at each layer, itself last, then fails', async () => {
    host.fail('protect_secret', '保护数据失败: x');
    const { result } = renderHook(() => useModelState());
    await expect(act(() => result.current.addModel({ provider: '', modelName: 'm', apiKey: 'k', baseUrl: '' }))).rejects.toBe(
      '保护数据失败: x',
    );
    const sources = errorHandlingService.getErrorHistory().map((e) => e.context?.source);
    expect(sources[0]).toBe('useModelState');
    expect(sources).toEqual(['useModelState', 'ModelOrchestration', 'ModelStorage']);
  });

  it('keeps the active model when storing a selection fails', async () => {
    const { result } = renderHook(() => useModelState());
    host.fail('save_data', '写入文件失败: denied');
    await act(() => result.current.selectModel('model_a'));
    expect(result.current.activeModelId).toBeNull();
    expect(errorHandlingService.getErrorHistory()[0].context).toEqual({ source: 'useModelState', action: 'selectModel' });
  });
});

describe('useChatApp', () => {
  it('joins the chat store, the model state and the page toggles', async () => {
    const { result } = renderHook(() => useChatApp());
    expect(result.current).toMatchObject({
      conversations: [],
      activeConversationId: null,
      currentMessages: [],
      models: [],
      activeModelId: null,
      isAIManagerActive: false,
      isKnowledgeBaseActive: false,
    });
    await act(() => result.current.createConversation());
    const id = result.current.activeConversationId!;
    await act(() => result.current.addMessage(id, { role: 'user', content: 'hi' }));
    expect(result.current.currentMessages.map((m) => m.content)).toEqual(['hi']);
    act(() => result.current.toggleKnowledgeBase());
    act(() => result.current.toggleAIManager());
    expect([result.current.isAIManagerActive, result.current.isKnowledgeBaseActive]).toEqual([true, false]);
  });
});
