// The "agi-tools" plugin: call_model, through which the main model hands tasks to other models.
import { createLogger } from '../../data/logging/logger';
import { BaseToolPlugin, errorMessage } from './BaseToolPlugin';
import { ToolCategory, type ToolDefinition, type ToolExecutionContext, type ToolResult } from './types';

const logger = createLogger('AGIToolsPlugin');

export interface SubModelListEntry {
  id: string;
  name: string;
  description: string;
}

export interface SubModelOutcome {
  success: boolean;
  content?: string;
  error?: string;
}

export type SubModelExecutorFn = (
  modelId: string,
  task: string,
  context: string | undefined,
  executionId: string,
) => Promise<SubModelOutcome>;

export type ModelListProvider = () => Promise<SubModelListEntry[]>;

const CALL_MODEL_DESCRIPTION = [
  'Call other AI models to execute specific tasks.',
  '',
  'Use cases:',
  '1. Current task requires specific domain expertise',
  '2. Need to parallel process multiple sub-tasks',
  '3. Need to verify or review certain results',
  '',
  'Examples:',
  '- "Call the code expert model to review this code"',
  '- "Call the translation model to translate this text into English"',
  '- "Call the data analysis model to analyze this dataset"',
].join('\n');

export function buildCallModelDefinition(models: SubModelListEntry[]): ToolDefinition {
  const modelId: Record<string, unknown> = { type: 'string' };
  if (models.length > 0) {
    modelId.enum = models.map((m) => m.id);
    modelId.description = `Model ID to call. Available models:\n${models.map((m) => `- ${m.id}: ${m.name} (${m.description})`).join('\n')}`;
  } else {
    modelId.description = 'Model ID to call, e.g., "gpt-4o", "claude-3-opus", "code-expert"';
  }
  return {
    type: 'function',
    function: {
      name: 'call_model',
      description: CALL_MODEL_DESCRIPTION,
      parameters: {
        type: 'object',
        properties: {
          model_id: modelId,
          task: {
            type: 'string',
            description: 'Specific task description for the sub-model, should be clear, specific, and executable',
          },
          context: {
            type: 'string',
            description: 'Optional context information to help sub-model better understand task background',
          },
        },
        required: ['model_id', 'task'],
      },
    },
  };
}

export class AGIToolsPlugin extends BaseToolPlugin {
  readonly name = 'agi-tools';
  readonly description = 'AGI orchestration tools for calling sub-models';
  private modelListProvider?: ModelListProvider;
  private subModelExecutor?: SubModelExecutorFn;

  constructor() {
    super();
    this.registerTool(buildCallModelDefinition([]), (args, ctx) => this.handleCallModel(args, ctx), ToolCategory.ORCHESTRATION);
  }

  setModelListProvider(provider: ModelListProvider): void {
    this.modelListProvider = provider;
  }

  setSubModelExecutor(executor: SubModelExecutorFn): void {
    this.subModelExecutor = executor;
  }

  protected async onInitialize(): Promise<void> {
    await this.updateCallModelToolDefinition();
  }

  private async updateCallModelToolDefinition(): Promise<void> {
    const models = this.modelListProvider ? await this.modelListProvider() : [];
    if (models.length > 0) {
      this.registerTool(buildCallModelDefinition(models), (args, ctx) => this.handleCallModel(args, ctx), ToolCategory.ORCHESTRATION);
    }
  }

  async handleCallModel(args: { model_id?: string; task?: string; context?: string }, context: ToolExecutionContext): Promise<ToolResult> {
    const modelId = args?.model_id as string;
    if (!this.subModelExecutor) {
      logger.error('[AGIToolsPlugin] Sub-model executor not injected');
      return {
        success: false,
        result: null,
        error: 'Sub-model executor not initialized, please ensure AGIOrchestrator is properly initialized',
      };
    }
    try {
      const outcome = await this.subModelExecutor(modelId, args?.task as string, args?.context, context.requestId);
      if (outcome.success) return { success: true, result: { model_id: modelId, content: outcome.content ?? '' } };
      logger.error(`[AGIToolsPlugin] Sub-model call failed: ${modelId} - ${outcome.error}`);
      return { success: false, result: null, error: outcome.error || 'Sub-model call failed' };
    } catch (error) {
      logger.error(`[AGIToolsPlugin] Sub-model call exception: ${modelId}`, error);
      return { success: false, result: null, error: `Sub-model call exception: ${errorMessage(error)}` };
    }
  }
}
