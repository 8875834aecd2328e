// Refuses incomplete models and adds the provider preset before a call.
import { AIService } from './AIService';
import { findProviderConfig } from './providers';
import type { ChatCompletionMessage, CompletionOptions, CustomModelConfig } from './types';

export const INCOMPLETE_MODEL_ERROR =
  'Open source version only supports custom models. Please ensure the model has baseUrl, apiKey, and modelName configured.';

export interface RouteModel {
  id: string;
  baseUrl?: string;
  apiKey?: string;
  modelName?: string;
  provider?: string;
}

export class AIOrchestrationServiceImpl {
  isValidCustomModel(model: RouteModel): boolean {
    return Boolean(model.baseUrl && model.apiKey && model.modelName);
  }

  async route(messages: ChatCompletionMessage[], model: RouteModel, options: CompletionOptions = {}) {
    if (!this.isValidCustomModel(model)) throw new Error(INCOMPLETE_MODEL_ERROR);
    const preset = findProviderConfig(model.provider);
    const modelConfig: CustomModelConfig = {
      id: model.id,
      baseUrl: model.baseUrl as string,
      apiKey: model.apiKey as string,
      modelName: model.modelName as string,
      provider: model.provider ?? '',
      endpoint: preset?.endpoint,
      extraBody: preset?.extraBody,
    };
    return this.sendToCustomModel({
      messages,
      modelConfig,
      tools: options.tools,
      signal: options.signal,
      stream: options.stream ?? true,
    });
  }

  sendToCustomModel(args: {
    messages: ChatCompletionMessage[];
    modelConfig: CustomModelConfig;
    tools?: CompletionOptions['tools'];
    signal?: AbortSignal;
    stream?: boolean;
  }): Promise<Response> {
    return AIService.completeWithCustomModel(args.messages, args.modelConfig, {
      tools: args.tools,
      signal: args.signal,
      stream: args.stream,
    });
  }
}

export const AIOrchestrationService = new AIOrchestrationServiceImpl();
