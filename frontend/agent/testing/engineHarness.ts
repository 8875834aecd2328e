// Test set-up for the engine: a fake host for storage, a fake provider for models, and
// registered models pointed at it. Runs under Node so the page's fetch is Node's own.
import { installFakeHost, type FakeHost } from '../../test-support/fakeHost';
import { modelOrchestration } from '../../data/models/ModelOrchestration';
import type { ModelRecord } from '../../data/models/types';
import { useChatStore } from '../../data/chat/chatStore';
import { startFakeProvider, type FakeProvider } from './fakeProvider.mjs';

export const TEST_KEY = 'sk-test-abcdef0123456789';

export interface EngineHarness {
  host: FakeHost;
  provider: FakeProvider;
  models: ModelRecord[];
}

export async function startProvider(): Promise<FakeProvider> {
  return startFakeProvider();
}

/** A fresh fake host with the given models registered (first one selected) at the provider. */
export async function setUpHost(provider: FakeProvider, names: string[] = ['main-model']): Promise<EngineHarness> {
  const g = globalThis as { window?: unknown };
  if (typeof g.window === 'undefined') g.window = globalThis;
  const host = installFakeHost();
  const models: ModelRecord[] = [];
  for (const name of names) {
    models.push(await modelOrchestration.addModel({ provider: 'DeepSeek', modelName: name, apiKey: TEST_KEY, baseUrl: provider.url }));
  }
  if (models.length) await modelOrchestration.selectModel(models[0].id);
  useChatStore.setState({ conversations: [], activeConversationId: null, messagesByConversation: {}, loading: false });
  return { host, provider, models };
}
