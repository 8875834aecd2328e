import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../test-support/fakeHost';
import { installFakeMissions, makeMission, NOT_READY, type FakeMissionHost } from '../test-support/fakeMissions';
import { createRunPlugins } from '../app/runPlugins';
import type { ToolExecutionContext } from '../agent/tools/types';
import { MissionPlugin, REGISTER_MISSION_DESCRIPTION } from './MissionPlugin';

let host: FakeHost;
let missions: FakeMissionHost;
let plugin: MissionPlugin;
const ctx: ToolExecutionContext = { userId: 'current-user', conversationId: 'conv_9', messageId: 'm', requestId: 'r', timestamp: 0 };

beforeEach(() => {
  host = installFakeHost();
  missions = installFakeMissions(host);
  plugin = new MissionPlugin();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

const run = (tool: string, args: unknown, context: ToolExecutionContext = ctx) => plugin.execute(tool, args, context);

describe('MissionPlugin definitions', () => {
  it('offers three orchestration tools with their texts, and is the run plugin before skills', () => {
    expect(plugin.name).toBe('mission-tools');
    expect(plugin.description).toBe('定时任务管理工具，用于创建、查看、取消定时任务');
    expect([...plugin.tools.values()].map((t) => [t.definition.function.name, t.category])).toEqual([
      ['register_mission', 'orchestration'],
      ['list_missions', 'orchestration'],
      ['cancel_mission', 'orchestration'],
    ]);
    const [register, list, cancel] = plugin.getTools().map((d) => d.function);
    expect(REGISTER_MISSION_DESCRIPTION.split('\n')).toHaveLength(19);
    expect(register.description).toBe(REGISTER_MISSION_DESCRIPTION);
    expect(register.description).toContain(
      '- 如果用户说"2分钟后"、"1小时后"、"几分钟后就做"，选择 **once**（一次性），interval_secs 填延迟的秒数',
    );
    const params = register.parameters as any;
    expect(params.required).toEqual(['name', 'trigger_type', 'prompt']);
    expect(Object.keys(params.properties)).toEqual(['name', 'description', 'trigger_type', 'interval_secs', 'cron', 'prompt']);
    expect(params.properties.trigger_type).toEqual({
      type: 'string',
      enum: ['cron', 'interval', 'once'],
      description: '触发类型：周期性执行（推荐）；按Cron表达式执行；一次性延迟执行',
    });
    expect(params.properties.cron.description).toBe('Cron表达式，如"0 */5 * * * *"表示每5分钟。trigger_type为cron时必填');
    expect(params.properties.interval_secs.type).toBe('number');
    expect(list).toEqual({
      name: 'list_missions',
      description: '列出所有已注册的定时任务',
      parameters: { type: 'object', properties: {} },
    });
    expect(cancel.description).toBe('取消/删除一个定时任务');
    expect(cancel.parameters).toEqual({
      type: 'object',
      properties: { mission_id: { type: 'string', description: '任务ID，从 list_missions 获取' } },
      required: ['mission_id'],
    });
    expect(createRunPlugins().map((p) => p.name)).toContain('mission-tools');
  });
});

describe('register_mission', () => {
  it('refuses incomplete arguments without sending anything', async () => {
    const cases: Array<[Record<string, unknown>, ToolExecutionContext, string]> = [
      [{ trigger_type: 'once', prompt: 'p' }, ctx, '缺少必要参数：name, trigger_type, prompt'],
      [{ name: 'n', trigger_type: '', prompt: 'p' }, ctx, '缺少必要参数：name, trigger_type, prompt'],
      [{ name: 'n', trigger_type: 'interval', interval_secs: 0, prompt: 'p' }, ctx, 'interval 类型需要提供 interval_secs 参数'],
      [{ name: 'n', trigger_type: 'interval', prompt: 'p' }, ctx, 'interval 类型需要提供 interval_secs 参数'],
      [{ name: 'n', trigger_type: 'cron', cron: '', prompt: 'p' }, ctx, 'cron 类型需要提供 cron 参数'],
      [{ name: 'n', trigger_type: 'once', interval_secs: 5, prompt: 'p' }, { ...ctx, conversationId: '' }, '无法获取当前对话ID'],
    ];
    for (const [args, context, error] of cases) {
      expect(await run('register_mission', args, context)).toEqual({ success: false, result: null, error });
    }
    expect(host.callsOf('create_mission')).toHaveLength(0);
  });

  it('creates the mission in the run conversation and confirms it with the frequency', async () => {
    const cases: Array<[Record<string, unknown>, string]> = [
      [{ trigger_type: 'interval', interval_secs: 30 }, '每 0 分钟'],
      [{ trigger_type: 'interval', interval_secs: 150 }, '每 2 分钟'],
      [{ trigger_type: 'once', interval_secs: 120 }, '120秒后执行一次'],
      [{ trigger_type: 'cron', cron: '0 */5 * * * *' }, '0 */5 * * * *'],
    ];
    for (const [extra, frequency] of cases) {
      const result = await run('register_mission', { name: '监控', prompt: '查看价格', ...extra });
      expect(result.success).toBe(true);
      const created = [...missions.missions.values()].at(-1)!;
      expect(created).toMatchObject({ conversation_id: 'conv_9', description: '监控' });
      expect(result.result).toEqual({
        mission_id: created.id,
        message: `定时任务已创建成功！\n- 任务名称：监控\n- 执行频率：${frequency}\n- 任务内容：查看价格\n\n任务将在后台自动执行，结果会推送到聊天界面。`,
      });
    }
    await run('register_mission', { name: 'm', trigger_type: 'once', interval_secs: 9, prompt: 'p', model_id: 'model_x' });
    expect(host.callsOf('create_mission').at(-1)!.args.modelId).toBe('model_x');
  });

  it('reports the host refusals with its prefix', async () => {
    expect(await run('register_mission', { name: 'n', trigger_type: 'daily', prompt: 'p' })).toEqual({
      success: false,
      result: null,
      error: '创建任务失败: 无效的触发类型',
    });
    expect((await run('register_mission', { name: 'n', trigger_type: 'once', prompt: 'p' })).error).toBe(
      '创建任务失败: 一次性任务需要interval_secs',
    );
  });
});

describe('list_missions and cancel_mission', () => {
  it('lists each mission with its mark, short id, frequency and cut prompt', async () => {
    expect((await run('list_missions', {})).result).toEqual({ message: '当前没有已注册的定时任务。' });
    const long = '长'.repeat(60);
    const list = [
      makeMission({ name: '甲', trigger: { trigger_type: 'Interval', interval_secs: 600 }, workflow: { prompt: '短' } }),
      makeMission({ name: '乙', status: 'Completed', trigger: { trigger_type: 'Once', interval_secs: 120 }, workflow: { prompt: long } }),
      makeMission({ name: '丙', status: 'Failed', trigger: { trigger_type: 'Cron', cron: '0 0 * * * *', interval_secs: null } }),
      makeMission({ name: '丁', trigger: { trigger_type: 'Cron', cron: null, interval_secs: null } }),
    ];
    for (const m of list) missions.missions.set(m.id, m);
    const result = (await run('list_missions', {})).result as { missions: unknown; message: string };
    expect(result.missions).toEqual(list);
    const id = (i: number) => list[i].id.slice(0, 8);
    expect(result.message).toBe(
      [
        '当前共有 4 个定时任务：',
        '',
        `1. ✅ **甲** (ID: ${id(0)}...)\n   - 频率: 每 10 分钟\n   - 内容: 短...`,
        '',
        `2. ✓ **乙** (ID: ${id(1)}...)\n   - 频率: 一次性\n   - 内容: ${'长'.repeat(50)}...`,
        '',
        `3. ❌ **丙** (ID: ${id(2)}...)\n   - 频率: 0 0 * * * *\n   - 内容: 检查一下...`,
        '',
        `4. ✅ **丁** (ID: ${id(3)}...)\n   - 频率: 一次性\n   - 内容: 检查一下...`,
      ].join('\n'),
    );
  });

  it('cancels by id, also an unknown one, and reports failures with their prefixes', async () => {
    const m = makeMission();
    missions.missions.set(m.id, m);
    expect(await run('cancel_mission', { mission_id: m.id })).toEqual({ success: true, result: { message: `定时任务 ${m.id} 已取消。` } });
    expect(missions.missions.size).toBe(0);
    expect((await run('cancel_mission', { mission_id: 'nope' })).result).toEqual({ message: '定时任务 nope 已取消。' });
    expect(await run('cancel_mission', {})).toEqual({ success: false, result: null, error: '缺少必要参数：mission_id' });

    missions.ready = false;
    expect((await run('list_missions', {})).error).toBe(`获取任务列表失败: ${NOT_READY}`);
    host.fail('delete_mission', '删除文件失败: Permission denied (os error 13)');
    expect((await run('cancel_mission', { mission_id: 'x' })).error).toBe('取消任务失败: 删除文件失败: Permission denied (os error 13)');
  });
});
