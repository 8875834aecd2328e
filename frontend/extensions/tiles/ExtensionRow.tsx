// A row of extension tiles in the models page's grid: spans all eight columns, with its own grid.
import type { ReactNode } from 'react';

const row = { gridColumn: '1 / -1', marginTop: 16 } as const;
const grid = { display: 'grid', gridTemplateColumns: 'repeat(8, 1fr)', gap: 12 } as const;

export function ExtensionRow({ children, testId }: { children: ReactNode; testId: string }) {
  return (
    <div style={row} data-testid={testId}>
      <div style={grid}>{children}</div>
    </div>
  );
}
