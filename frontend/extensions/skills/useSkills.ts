// The models page's skill half: the installed skills, their menu with "删除", and the upload dialog.
import { useCallback, useEffect, useState } from 'react';
import type { TaggedLogger } from '../../data/logging/logger';
import { useTileMenu } from '../tiles/useTileMenu';
import { getSkillConfigRepository } from './SkillConfigRepository';
import type { SkillMeta } from './types';

export function useSkills(logger: TaggedLogger) {
  const [skills, setSkills] = useState<SkillMeta[]>([]);
  const [uploadOpen, setUploadOpen] = useState(false);

  const reload = useCallback(async () => {
    try {
      setSkills(await getSkillConfigRepository().findAllSkills());
    } catch (error) {
      logger.error('[ModelManager] Failed to load skills:', error);
    }
  }, [logger]);

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- reload sets state only after its read resolves
    void reload();
  }, [reload]);

  const tileMenu = useTileMenu(
    'delete-skill',
    async (slug) => {
      await getSkillConfigRepository().deleteSkill(slug);
      await reload();
    },
    (error) => logger.error('[ModelManager] Failed to delete skill:', error),
  );

  const onUploaded = () => {
    void reload();
    setUploadOpen(false);
    logger.info('[ModelManager] Skill uploaded successfully');
  };

  return {
    skills,
    uploadOpen,
    openUpload: useCallback(() => setUploadOpen(true), []),
    closeUpload: () => setUploadOpen(false),
    onUploaded,
    tileMenu,
  };
}
