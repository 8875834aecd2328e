import { PANEL_FONT_PIECES } from '../agent/collaboration/CollaborationPanel';
import { warmUpFonts } from '../ui/components/base/fontWarmUp';
import { warmUpWorkers } from '../ui/components/markdown/markdownWorkerClient';

let started = false;

/** A reply is likely on its way once the user writes: its formatters start and the fonts of its
 *  panel and formatted text are found meanwhile, not in the frames that first show them. */
export function warmUpReply(): void {
  if (started) return;
  started = true;
  warmUpWorkers();
  // The formatted text's part of the page comes with the message list, after the first screen.
  void import('../ui/components/markdown/MarkdownRenderer').then(
    ({ markdownFontPieces }) => warmUpFonts([...PANEL_FONT_PIECES, ...markdownFontPieces()]),
    () => warmUpFonts(PANEL_FONT_PIECES),
  );
}
