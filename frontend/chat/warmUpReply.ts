import { PANEL_FONT_PIECES } from '../agent/collaboration/CollaborationPanel';
import { warmUpFonts } from '../ui/components/base/fontWarmUp';
import { markdownFontPieces } from '../ui/components/markdown/MarkdownRenderer';
import { warmUpWorkers } from '../ui/components/markdown/markdownWorkerClient';

let started = false;

/** A reply is likely on its way once the user writes: its formatters start and the fonts of its
 *  panel and formatted text are found meanwhile, not in the frames that first show them. */
export function warmUpReply(): void {
  if (started) return;
  started = true;
  warmUpWorkers();
  warmUpFonts([...PANEL_FONT_PIECES, ...markdownFontPieces()]);
}
