// The dialog that installs a skill from a ZIP archive chosen with the host's file dialog.
import { useState } from 'react';
import { invoke } from '../../bridge';
import { createLogger } from '../../data/logging/logger';
import { Button } from '../../ui/components/base/Button';
import { Modal } from '../../ui/components/base/Modal';
import { getSkillConfigRepository } from './SkillConfigRepository';
import { FailureText } from '../dialogs/FailureText';
import { fileNameOf, installFailureText, installSkillArchive, skillFolderName } from './skillInstall';

const logger = createLogger('SkillUploadModal');

export interface SkillUploadModalProps {
  isOpen: boolean;
  onClose: () => void;
  onUploadSuccess: () => void;
}

const box = { width: '100%', padding: 24, boxSizing: 'border-box' } as const;
const heading = { fontSize: 16, fontWeight: 500, marginBottom: 20 } as const;
const column = { display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 20 } as const;
const fileBox = {
  fontSize: 14,
  color: '#333',
  background: '#f5f5f5',
  borderRadius: 8,
  padding: '16px 20px',
  maxWidth: '100%',
  boxSizing: 'border-box',
  whiteSpace: 'nowrap',
  overflow: 'hidden',
  textOverflow: 'ellipsis',
} as const;
const buttons = { display: 'flex', justifyContent: 'center', gap: 16, marginTop: 8 } as const;
const wide = { minWidth: 120 } as const;
const failureBox = { alignSelf: 'stretch', textAlign: 'center' } as const;

export function SkillUploadModal({ isOpen, onClose, onUploadSuccess }: SkillUploadModalProps) {
  const [selected, setSelected] = useState<{ path: string; name: string } | null>(null);
  const [installing, setInstalling] = useState(false);
  const [failure, setFailure] = useState('');

  const close = () => {
    setSelected(null);
    setFailure('');
    onClose();
  };

  const choose = async () => {
    try {
      const answer = JSON.parse(await invoke<string>('open_document_dialog')) as { path?: unknown };
      if (typeof answer?.path === 'string' && answer.path !== '') setSelected({ path: answer.path, name: fileNameOf(answer.path) });
    } catch (error) {
      logger.error('[SkillUploadModal] Select file failed:', error);
    }
  };

  const install = async () => {
    if (!selected) return;
    setInstalling(true);
    setFailure('');
    try {
      const folder = skillFolderName(selected.path);
      await installSkillArchive(selected.path, folder);
      logger.info(`[SkillUploadModal] Skill installed: ${folder}`);
      await getSkillConfigRepository().refreshIndex();
      onUploadSuccess();
      close();
    } catch (error) {
      logger.error('[SkillUploadModal] Install failed:', error);
      setFailure(installFailureText(error));
    } finally {
      setInstalling(false);
    }
  };

  return (
    <Modal isOpen={isOpen} onClose={close} size="sm">
      <div style={box} data-testid="skill-upload">
        <div style={heading}>添加 Skills 技能</div>
        <div style={column}>
          {selected ? (
            <div style={fileBox} title={selected.name}>
              {selected.name}
            </div>
          ) : (
            <Button variant="secondary" style={wide} onClick={() => void choose()}>
              上传文件
            </Button>
          )}
          {failure ? (
            <div style={failureBox}>
              <FailureText text={failure} />
            </div>
          ) : null}
          <div style={buttons}>
            <Button variant="secondary" style={wide} disabled={installing} onClick={close}>
              取消
            </Button>
            <Button style={wide} disabled={!selected || installing} onClick={() => void install()}>
              {installing ? '安装中...' : '确认'}
            </Button>
          </div>
        </div>
      </div>
    </Modal>
  );
}
