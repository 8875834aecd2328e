// The "mission-tools" plugin: the model registers, lists and cancels missions of its conversation.
import { createLogger } from '../data/logging/logger';
import { BaseToolPlugin } from '../agent/tools/BaseToolPlugin';
import { ToolCategory, type ToolExecutionContext, type ToolResult } from '../agent/tools/types';
import { triggerService } from './TriggerService';
import type { Mission, MissionRequest } from './types';

const logger = createLogger('MissionPlugin');

/** The fields the model is asked to send; none is sure to be there. */
type RegisterArgs = Partial<Omit<MissionRequest, 'conversation_id'>>;

export const REGISTER_MISSION_DESCRIPTION = [
  '注册一个定时任务，用于持续监控或定时执行。',
  '',
  '【使用场景】',
  '当用户说"每隔X分钟"、"定期"、"定时"执行某任务时，必须调用此工具。',
  '',
  '【重要规则】',
  '- 针对不同的监控或执行需求，你可以创建多个独立的定时任务。',
  '- 【绝对禁令】：严禁在回复中直接说"任务已创建"、"已为您设置好"等确认语，除非你已经从工具返回结果中看到了 mission_id。',
  '- 【操作流程】：1. 识别需求 -> 2. 调用 register_mission -> 3. 停止当前回复，等待系统返回工具执行结果 -> 4. 收到结果后，再向用户展示确认信息。',
  '- 【幻觉警告】：你没有计时器，没有后台运行能力。唯一的办法就是调用此工具。如果你没有调用工具就回复成功，那是严重的逻辑错误。',
  '',
  '【trigger_type 选择规则】',
  '- 如果用户说"2分钟后"、"1小时后"、"几分钟后就做"，选择 **once**（一次性），interval_secs 填延迟的秒数',
  '- 如果用户说"每隔X分钟"、"每X分钟一次"、"持续监控"，选择 **interval**（周期性），interval_secs 填间隔秒数',
  '',
  '【参数】',
  '- trigger_type: once（一次性）或 interval（周期性）',
  '- interval_secs: once类型填延迟秒数（如60=60秒后执行一次）；interval类型填间隔秒数（如120=每2分钟执行一次）',
  '- prompt: 要执行的任务内容',
].join('\n');

const TRIGGER_LABELS = { interval: '周期性执行（推荐）', cron: '按Cron表达式执行', once: '一次性延迟执行' };

const ok = (result: unknown): ToolResult => ({ success: true, result });
const fail = (error: string): ToolResult => ({ success: false, result: null, error });

/** The text of a rejection: the host's string unchanged, or an error's message. */
function reasonText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

const minutes = (secs: number) => `每 ${Math.floor(secs / 60)} 分钟`;

function statusMark(status: string): string {
  if (status === 'Active') return '✅';
  if (status === 'Completed') return '✓';
  return '❌';
}

function listedFrequency(mission: Mission): string {
  const trigger = mission.trigger ?? ({} as Mission['trigger']);
  if (trigger.trigger_type === 'Once') return '一次性';
  if (trigger.interval_secs) return minutes(trigger.interval_secs);
  if (trigger.cron) return trigger.cron;
  return '一次性';
}

function listEntry(mission: Mission, index: number): string {
  const id = String(mission.id ?? '');
  const prompt = String(mission.workflow?.prompt ?? '');
  return [
    `${index + 1}. ${statusMark(mission.status)} **${mission.name}** (ID: ${id.slice(0, 8)}...)`,
    `   - 频率: ${listedFrequency(mission)}`,
    `   - 内容: ${prompt.slice(0, 50)}...`,
  ].join('\n');
}

export class MissionPlugin extends BaseToolPlugin {
  readonly name = 'mission-tools';
  readonly description = '定时任务管理工具，用于创建、查看、取消定时任务';

  constructor() {
    super();
    this.registerTool(
      {
        type: 'function',
        function: {
          name: 'register_mission',
          description: REGISTER_MISSION_DESCRIPTION,
          parameters: {
            type: 'object',
            properties: {
              name: { type: 'string', description: '任务名称，简洁明了' },
              description: { type: 'string', description: '任务详细描述' },
              trigger_type: {
                type: 'string',
                enum: ['cron', 'interval', 'once'],
                description: `触发类型：${[TRIGGER_LABELS.interval, TRIGGER_LABELS.cron, TRIGGER_LABELS.once].join('；')}`,
              },
              interval_secs: {
                type: 'number',
                description:
                  '秒数。interval类型：执行间隔（如120表示每2分钟执行一次）；once类型：延迟秒数（如60表示60秒后执行一次）。interval和once类型必填。',
              },
              cron: { type: 'string', description: 'Cron表达式，如"0 */5 * * * *"表示每5分钟。trigger_type为cron时必填' },
              prompt: { type: 'string', description: '要执行的提示词/任务内容，描述具体要做什么' },
            },
            required: ['name', 'trigger_type', 'prompt'],
          },
        },
      },
      (args, context) => this.handleRegisterMission(args, context),
      ToolCategory.ORCHESTRATION,
    );
    this.registerTool(
      {
        type: 'function',
        function: {
          name: 'list_missions',
          description: '列出所有已注册的定时任务',
          parameters: { type: 'object', properties: {} },
        },
      },
      () => this.handleListMissions(),
      ToolCategory.ORCHESTRATION,
    );
    this.registerTool(
      {
        type: 'function',
        function: {
          name: 'cancel_mission',
          description: '取消/删除一个定时任务',
          parameters: {
            type: 'object',
            properties: { mission_id: { type: 'string', description: '任务ID，从 list_missions 获取' } },
            required: ['mission_id'],
          },
        },
      },
      (args) => this.handleCancelMission(args),
      ToolCategory.ORCHESTRATION,
    );
  }

  protected async onInitialize(): Promise<void> {
    logger.info('[MissionPlugin] Plugin initialized');
  }

  async handleRegisterMission(args: RegisterArgs | null, context: ToolExecutionContext): Promise<ToolResult> {
    const a: RegisterArgs = args ?? {};
    if (!a.name || !a.trigger_type || !a.prompt) return fail('缺少必要参数：name, trigger_type, prompt');
    if (a.trigger_type === 'interval' && !a.interval_secs) return fail('interval 类型需要提供 interval_secs 参数');
    if (a.trigger_type === 'cron' && !a.cron) return fail('cron 类型需要提供 cron 参数');
    const conversationId = context?.conversationId;
    if (!conversationId) return fail('无法获取当前对话ID');

    let mission: Mission;
    try {
      mission = await triggerService.createMission({
        name: a.name,
        description: a.description,
        conversation_id: conversationId,
        trigger_type: a.trigger_type,
        interval_secs: a.interval_secs,
        cron: a.cron,
        prompt: a.prompt,
        model_id: a.model_id,
      });
    } catch (error) {
      logger.error('[MissionPlugin] Register mission failed:', error);
      return fail(`创建任务失败: ${reasonText(error)}`);
    }

    let frequency = '';
    if (a.trigger_type === 'once') frequency = `${a.interval_secs ?? 0}秒后执行一次`;
    else if (a.trigger_type === 'interval') frequency = minutes(Number(a.interval_secs));
    else if (a.trigger_type === 'cron') frequency = String(a.cron);
    return ok({
      mission_id: mission.id,
      message: [
        '定时任务已创建成功！',
        `- 任务名称：${mission.name}`,
        `- 执行频率：${frequency}`,
        `- 任务内容：${a.prompt}`,
        '',
        '任务将在后台自动执行，结果会推送到聊天界面。',
      ].join('\n'),
    });
  }

  async handleListMissions(): Promise<ToolResult> {
    let missions: Mission[];
    try {
      missions = await triggerService.listMissions();
    } catch (error) {
      logger.error('[MissionPlugin] List missions failed:', error);
      return fail(`获取任务列表失败: ${reasonText(error)}`);
    }
    if (!Array.isArray(missions) || missions.length === 0) return ok({ message: '当前没有已注册的定时任务。' });
    return ok({
      missions,
      message: `当前共有 ${missions.length} 个定时任务：\n\n${missions.map(listEntry).join('\n\n')}`,
    });
  }

  async handleCancelMission(args: { mission_id?: string } | null): Promise<ToolResult> {
    const missionId = args?.mission_id;
    if (!missionId) return fail('缺少必要参数：mission_id');
    try {
      await triggerService.deleteMission(missionId);
    } catch (error) {
      logger.error('[MissionPlugin] Cancel mission failed:', error);
      return fail(`取消任务失败: ${reasonText(error)}`);
    }
    return ok({ message: `定时任务 ${missionId} 已取消。` });
  }
}
