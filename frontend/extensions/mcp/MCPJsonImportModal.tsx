// The import dialog: a server configuration pasted or read from a .json file.
import { useRef, useState, type ChangeEvent } from 'react';
import { Button } from '../../ui/components/base/Button';
import { Modal } from '../../ui/components/base/Modal';
import { styleFactory } from '../../ui/styles/StyleFactory';
import type { StyleRecord } from '../../ui/theme/styleTypes';
import { ERROR_RED, FailureText } from '../dialogs/FailureText';
import { parseMcpImport } from './parseImport';
import type { MCPToolInput } from './types';

export const INVALID_JSON_TEXT = 'JSON 格式无效，请检查';
export const FILE_READ_FAILED_TEXT = '文件读取失败';

export interface MCPJsonImportModalProps {
  isOpen: boolean;
  onClose: () => void;
  onSubmit: (input: MCPToolInput) => void;
}

function readAsText(file: File): Promise<string> {
  if (typeof file.text === 'function') return file.text();
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsText(file);
  });
}

export function MCPJsonImportModal({ isOpen, onClose, onSubmit }: MCPJsonImportModalProps) {
  const [text, setText] = useState('');
  const [error, setError] = useState('');
  const fileInput = useRef<HTMLInputElement>(null);
  const s = styleFactory.createFormStyles();

  const close = () => {
    setText('');
    setError('');
    onClose();
  };

  const next = () => {
    const input = parseMcpImport(text);
    if (!input) {
      setError(INVALID_JSON_TEXT);
      return;
    }
    setError('');
    setText('');
    onSubmit(input);
  };

  const onFile = async (e: ChangeEvent<HTMLInputElement>) => {
    const input = e.target;
    const file = input.files?.[0];
    try {
      if (!file) return;
      try {
        setText(await readAsText(file));
        setError('');
      } catch {
        setError(FILE_READ_FAILED_TEXT);
      }
    } finally {
      // Choosing the same file again reads it again.
      input.value = '';
    }
  };

  return (
    <Modal isOpen={isOpen} onClose={close} size="md">
      <div style={{ ...s.container, width: '100%', boxSizing: 'border-box' }} data-testid="mcp-import">
        <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between' }}>
          <span style={{ fontSize: 16, fontWeight: 500 }}>添加 MCP 工具</span>
          <span title="从文件导入">
            <Button variant="secondary" size="sm" onClick={() => fileInput.current?.click()}>
              上传文件
            </Button>
          </span>
          <input ref={fileInput} type="file" accept=".json" style={{ display: 'none' }} data-testid="mcp-import-file" onChange={onFile} />
        </div>
        <div>
          <textarea
            aria-label="MCP JSON"
            placeholder="请粘贴 MCP 工具的 JSON 配置"
            value={text}
            onChange={(e) => {
              setText(e.target.value);
              setError('');
            }}
            style={{
              width: '100%',
              height: 200,
              boxSizing: 'border-box',
              fontFamily: 'monospace',
              fontSize: 13,
              resize: 'none',
              border: `1px solid ${error ? ERROR_RED : '#e0e0e0'}`,
              borderRadius: 6,
              padding: 8,
            }}
          />
          <FailureText text={error} />
        </div>
        <div style={s.buttonGroup}>
          <Button variant="secondary" style={s.button as StyleRecord} onClick={close}>
            取消
          </Button>
          <Button variant="primary" style={s.button as StyleRecord} disabled={text.trim() === ''} onClick={next}>
            下一步
          </Button>
        </div>
      </div>
    </Modal>
  );
}
