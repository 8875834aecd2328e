// Runs a fired mission's prompt through the agent in the mission's conversation.
import { useChatStore } from '../data/chat/chatStore';
import { createLogger } from '../data/logging/logger';
import { modelOrchestration } from '../data/models/ModelOrchestration';
import { UnifiedAgentOrchestrator } from '../agent/orchestrator/UnifiedAgentOrchestrator';
import { createAIMessage } from '../agent/messageProcessor/useChatFlow';
import { errorMessage } from '../agent/tools/BaseToolPlugin';
import type { Mission } from './types';

const logger = createLogger('MissionExecutionService');

export class MissionExecutionService {
  readonly runningMissions = new Set<string>();

  async executeMission(mission: Mission): Promise<void> {
    // Checked and marked before the first wait, so a second firing in the same turn is dropped.
    if (this.runningMissions.has(mission.id)) {
      logger.warn(`[MissionExecutionService] Mission ${mission.id} already running, skip`);
      return;
    }
    this.runningMissions.add(mission.id);
    logger.info(`[MissionExecutionService] Executing mission: ${mission.name} (${mission.id})`);
    try {
      const model = await modelOrchestration.getSelectedModel();
      if (!model) throw new Error('No model selected');
      const conversationId = mission.conversation_id;
      const chat = useChatStore.getState();
      if (!chat.conversations.some((c) => c.id === conversationId)) {
        throw new Error(`Conversation ${conversationId} not found`);
      }
      const aiMessageId = await createAIMessage({ conversationId, modelId: model.id, addMessage: chat.addMessage });
      // No index: the engine gives the record the first free number of the conversation.
      await new UnifiedAgentOrchestrator().process({
        conversationId,
        messageContent: mission.workflow.prompt,
        modelId: model.id,
        userMessageId: `mission_${mission.id}`,
        aiMessageId,
        addMessage: chat.addMessage,
        replaceMessage: chat.replaceMessage,
      });
      logger.info(`[MissionExecutionService] Mission completed: ${mission.name}`);
    } catch (error) {
      logger.error(`[MissionExecutionService] Mission failed: ${mission.name}`, errorMessage(error));
    } finally {
      this.runningMissions.delete(mission.id);
    }
  }
}

export const missionExecutionService = new MissionExecutionService();
