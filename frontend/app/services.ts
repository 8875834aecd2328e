// What one subsystem lends another, registered when the root loads.
import { registerSaveReply } from '../chat/messages/saveReply';
import { createKnowledgeOperations } from '../knowledge/useKnowledgeOperations';

const knowledge = createKnowledgeOperations();

// A reply is saved as a text document at the knowledge base's top level.
registerSaveReply(async (title, content) => {
  const answer = await knowledge.createDocument('txt', null, { filename: title, content });
  return answer.success; // a failure is reported by the knowledge operations
});
