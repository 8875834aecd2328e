// The review form of an import: the server's name and the values of its environment variables.
import { useState, type FormEvent } from 'react';
import { Button } from '../../ui/components/base/Button';
import { Modal } from '../../ui/components/base/Modal';
import { styleFactory } from '../../ui/styles/StyleFactory';
import type { StyleRecord } from '../../ui/theme/styleTypes';
import { FailureText } from '../dialogs/FailureText';
import type { MCPToolInput } from './types';

export interface MCPToolFormProps {
  isOpen: boolean;
  onClose: () => void;
  onSubmit: (input: MCPToolInput) => void;
  isLoading: boolean;
  initialData: MCPToolInput;
  /** Why the last add failed; shown above the buttons. */
  error?: string;
}

const labelStyle = { fontSize: 14, marginBottom: 8 } as const;

export function MCPToolForm({ isOpen, onClose, onSubmit, isLoading, initialData, error }: MCPToolFormProps) {
  // Each import mounts the form anew (its key), so it never shows the last import's values.
  const [state, setState] = useState<MCPToolInput>(() => ({
    name: initialData.name ?? '',
    command: initialData.command ?? '',
    args: initialData.args ?? '',
    env: { ...(initialData.env ?? {}) },
  }));
  const s = styleFactory.createFormStyles();

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (isLoading || state.name === '') return;
    onSubmit(state);
  };

  return (
    <Modal isOpen={isOpen} onClose={onClose} size="sm">
      <form style={{ ...s.container, width: '100%', boxSizing: 'border-box' }} onSubmit={submit} data-testid="mcp-form">
        <div style={s.formGroup}>
          <label htmlFor="mcp-tool-name" style={labelStyle}>
            工具名称
          </label>
          <div style={s.inputContainer}>
            <input
              id="mcp-tool-name"
              style={s.input}
              placeholder="例如: tavily"
              value={state.name}
              disabled={isLoading}
              onChange={(e) => setState({ ...state, name: e.target.value })}
            />
          </div>
        </div>
        <div style={s.formGroup}>
          <label style={labelStyle}>API Key</label>
          <div style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
            {Object.entries(state.env).map(([name, value]) => (
              <div key={name} style={s.inputContainer}>
                <input
                  type="password"
                  autoComplete="off"
                  style={s.input}
                  placeholder="请输入 API Key"
                  value={value}
                  disabled={isLoading}
                  onChange={(e) => setState({ ...state, env: { ...state.env, [name]: e.target.value } })}
                />
              </div>
            ))}
          </div>
        </div>
        <FailureText text={error ?? ''} />
        <div style={s.buttonGroup}>
          <Button variant="secondary" style={s.button as StyleRecord} onClick={onClose} disabled={isLoading}>
            取消
          </Button>
          <Button variant="primary" type="submit" style={s.button as StyleRecord} disabled={isLoading || state.name === ''}>
            {isLoading ? '添加中...' : '添加'}
          </Button>
        </div>
      </form>
    </Modal>
  );
}
