// The add-model form: provider, model name from the provider's list, and the API key.
import { useCallback, useState, type FormEvent, type ReactNode } from 'react';
import type { AddModelInput } from '../../data/models/types';
import { defaultModels, ModelProvider, useProviderBaseUrl, type ModelProviderValue } from '../../agent/models/providers';
import { Button } from '../../ui/components/base/Button';
import { styleFactory } from '../../ui/styles/StyleFactory';
import type { StyleRecord } from '../../ui/theme/styleTypes';

const PROVIDER_OPTIONS: Array<[ModelProviderValue, string]> = [
  [ModelProvider.OPENAI, 'OpenAI'],
  [ModelProvider.KIMI, 'Kimi (Moonshot)'],
  [ModelProvider.DEEPSEEK, 'DeepSeek'],
  [ModelProvider.GEMINI, 'Gemini (Google)'],
  [ModelProvider.GLM, 'GLM (智谱 AI)'],
  [ModelProvider.MINIMAX, 'MiniMax'],
];

export interface AddModelFormProps {
  onSubmit: (input: AddModelInput) => void;
  onCancel: () => void;
  isLoading: boolean;
}

const labelStyle = { fontSize: 14, marginBottom: 8 } as const;
const selectStyle = { appearance: 'auto', width: '100%' } as const;

function Field({ id, label, children }: { id: string; label: string; children: ReactNode }) {
  const s = styleFactory.createFormStyles();
  return (
    <div style={s.formGroup}>
      <label htmlFor={id} style={labelStyle}>
        {label}
      </label>
      <div style={s.inputContainer}>{children}</div>
    </div>
  );
}

export function AddModelForm({ onSubmit, onCancel, isLoading }: AddModelFormProps) {
  const [provider, setProvider] = useState('');
  const [modelName, setModelName] = useState('');
  const [apiKey, setApiKey] = useState('');
  const [baseUrl, setBaseUrl] = useState('');
  const s = styleFactory.createFormStyles();

  useProviderBaseUrl(
    provider,
    useCallback((url: string) => setBaseUrl(url), []),
  );

  const submit = (e: FormEvent) => {
    e.preventDefault();
    onSubmit({ provider, modelName, apiKey, baseUrl });
  };

  const names = provider ? (defaultModels[provider as ModelProviderValue] ?? []) : [];

  return (
    <form style={s.container} onSubmit={submit}>
      <Field id="add-model-provider" label="提供商">
        <select
          id="add-model-provider"
          style={{ ...s.input, ...selectStyle }}
          value={provider}
          disabled={isLoading}
          onChange={(e) => {
            setProvider(e.target.value);
            setModelName('');
          }}
        >
          <option value="">选择提供商</option>
          {PROVIDER_OPTIONS.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
      </Field>
      <Field id="add-model-name" label="模型">
        <select
          id="add-model-name"
          style={{ ...s.input, ...selectStyle }}
          value={modelName}
          disabled={isLoading || !provider}
          onChange={(e) => setModelName(e.target.value)}
        >
          <option value="">选择模型</option>
          {names.map((name) => (
            <option key={name} value={name}>
              {name}
            </option>
          ))}
        </select>
      </Field>
      <Field id="add-model-key" label="API 密钥">
        <input
          id="add-model-key"
          type="password"
          autoComplete="off"
          style={s.input}
          placeholder="请输入 API 密钥"
          value={apiKey}
          disabled={isLoading}
          onChange={(e) => setApiKey(e.target.value)}
        />
      </Field>
      <div style={s.buttonGroup}>
        <Button variant="secondary" style={s.button as StyleRecord} onClick={onCancel} disabled={isLoading}>
          取消
        </Button>
        <Button variant="primary" type="submit" style={s.button as StyleRecord} disabled={isLoading}>
          {isLoading ? '添加中...' : '添加'}
        </Button>
      </div>
    </form>
  );
}
