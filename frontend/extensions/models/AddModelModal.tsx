// The add-model dialog; closing it discards the form.
import type { AddModelInput } from '../../data/models/types';
import { Modal } from '../../ui/components/base/Modal';
import { AddModelForm } from './AddModelForm';

export interface AddModelModalProps {
  isOpen: boolean;
  onClose: () => void;
  onSubmit: (input: AddModelInput) => void;
  isLoading: boolean;
}

export function AddModelModal({ isOpen, onClose, onSubmit, isLoading }: AddModelModalProps) {
  return (
    <Modal isOpen={isOpen} onClose={onClose} size="sm">
      <AddModelForm onSubmit={onSubmit} onCancel={onClose} isLoading={isLoading} />
    </Modal>
  );
}
