// The models page's skill half: the installed skills, their menu with "删除", and the upload dialog.
import { useCallback, useEffect, useState, type MouseEvent } from 'react';
import type { TaggedLogger } from '../../data/logging/logger';
import type { ContextMenuItem, MenuPosition } from '../../ui/components/base/ContextMenu';
import { getSkillConfigRepository } from './SkillConfigRepository';
import type { SkillMeta } from './types';

export function useSkills(logger: TaggedLogger) {
  const [skills, setSkills] = useState<SkillMeta[]>([]);
  const [uploadOpen, setUploadOpen] = useState(false);
  const [menu, setMenu] = useState<{ position: MenuPosition; slug: string } | null>(null);

  const reload = useCallback(async () => {
    try {
      setSkills(await getSkillConfigRepository().findAllSkills());
    } catch (error) {
      logger.error('[ModelManager] Failed to load skills:', error);
    }
  }, [logger]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const onTileContextMenu = useCallback((e: MouseEvent, slug: string) => {
    setMenu({ position: { x: e.clientX, y: e.clientY }, slug });
  }, []);

  const deleteTarget = async () => {
    const slug = menu?.slug;
    try {
      if (slug !== undefined) {
        await getSkillConfigRepository().deleteSkill(slug);
        await reload();
      }
    } catch (error) {
      logger.error('[ModelManager] Failed to delete skill:', error);
    } finally {
      setMenu(null);
    }
  };

  const onUploaded = () => {
    void reload();
    setUploadOpen(false);
    logger.info('[ModelManager] Skill uploaded successfully');
  };

  const menuItems: ContextMenuItem[] = [{ id: 'delete-skill', label: '删除', onClick: () => void deleteTarget() }];

  return {
    skills,
    uploadOpen,
    openUpload: useCallback(() => setUploadOpen(true), []),
    closeUpload: () => setUploadOpen(false),
    onUploaded,
    onTileContextMenu,
    menu,
    menuItems,
    closeMenu: () => setMenu(null),
  };
}
