// The row of installed skills on the models page; shown only when there are skills.
import { memo, type MouseEvent } from 'react';
import { ExtensionRow } from '../tiles/ExtensionRow';
import { ExtensionTile } from '../tiles/ExtensionTile';
import type { SkillMeta } from './types';

type OnContextMenu = (e: MouseEvent, slug: string) => void;

export const SkillTile = memo(function SkillTile({ skill, onContextMenu }: { skill: SkillMeta; onContextMenu: OnContextMenu }) {
  return (
    <ExtensionTile
      id={skill.slug}
      name={String(skill.name)}
      image="/skills.png"
      dimmed={!skill.enabled}
      kind="skill"
      onContextMenu={onContextMenu}
    />
  );
});

export const SkillGrid = memo(function SkillGrid({ skills, onContextMenu }: { skills: SkillMeta[]; onContextMenu: OnContextMenu }) {
  if (skills.length === 0) return null;
  return (
    <ExtensionRow testId="skill-row">
      {skills.map((s) => (
        <SkillTile key={s.slug} skill={s} onContextMenu={onContextMenu} />
      ))}
    </ExtensionRow>
  );
});
