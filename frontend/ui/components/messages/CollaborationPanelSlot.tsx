// Where a reply's collaboration panel sits in its row; the agent engine provides the panel.
export function CollaborationPanelSlot({ messageId }: { messageId: string }) {
  void messageId;
  return null;
}
