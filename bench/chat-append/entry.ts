// Bench-only bundle: the real chat layer, handed to a script in the page of the real program.
import { chatOrchestration } from '../../frontend/data/chat/ChatOrchestration';
import { messageStorage } from '../../frontend/data/chat/MessageStorage';

(window as unknown as { __corvaneBench: unknown }).__corvaneBench = { chatOrchestration, messageStorage };
