// What a row shows of its group.
export interface DisplayMessage {
  id: string;
  role: 'user' | 'assistant';
  content: string;
  modelId?: string;
  reasoningContent?: string;
}
