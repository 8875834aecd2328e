import { describe, expect, it } from 'vitest';
import { AGIToolsPlugin } from '../../agent/tools/AGIToolsPlugin';
import { BusinessToolsPlugin } from '../../knowledge/BusinessToolsPlugin';
import { LocalFileSystemPlugin } from '../../knowledge/localFileSystem/LocalFileSystemPlugin';
import { MissionPlugin } from '../../missions/MissionPlugin';
import { SkillsPlugin } from '../skills/SkillsPlugin';
import { BUILT_IN_TOOL_NAMES } from './toolNames';

describe('built-in tool names', () => {
  it("are exactly the tools of the program's own plugins, so no MCP tool can take one of their places", () => {
    const plugins = [new AGIToolsPlugin(), new BusinessToolsPlugin(), new LocalFileSystemPlugin(), new MissionPlugin(), new SkillsPlugin()];
    const names = plugins.flatMap((p) => p.getTools().map((t) => t.function.name));
    expect(new Set(names)).toEqual(BUILT_IN_TOOL_NAMES);
  });
});
