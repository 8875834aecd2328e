// A row of extension tiles in the models page's grid: spans all its columns, with its own grid of as many.
import type { ReactNode } from 'react';
import { equalColumns } from '../../ui/components/base/fittedColumns';

/** The custom property through which the page's grid hands its column count to the rows. */
export const TILE_COLUMNS = '--tile-columns';

const row = { gridColumn: '1 / -1', marginTop: 16 } as const;
const grid = { display: 'grid', gridTemplateColumns: equalColumns(`var(${TILE_COLUMNS}, 8)`), gap: 12 } as const;

export function ExtensionRow({ children, testId }: { children: ReactNode; testId: string }) {
  return (
    <div style={row} data-testid={testId}>
      <div style={grid}>{children}</div>
    </div>
  );
}
