// The red line under a dialog's input that says what went wrong.
export const ERROR_RED = '#ff4d4f';

const style = { color: ERROR_RED, fontSize: 12, marginTop: 4, overflowWrap: 'anywhere', whiteSpace: 'pre-wrap' } as const;

export function FailureText({ text }: { text: string }) {
  return text ? (
    <div role="alert" style={style}>
      {text}
    </div>
  ) : null;
}
