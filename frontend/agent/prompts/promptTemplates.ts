// Builds the main model's (CEO) and the sub-models' (Executor) system prompts.
import {
  CEO_CODE_CREATION_RULES,
  CEO_CONSTRAINTS,
  CEO_OUTPUT_PRINCIPLES,
  CEO_TEMPLATE,
  CEO_THINKING_STEPS,
  COMMON_CONSTRAINTS,
  COMMON_OUTPUT_PRINCIPLES,
  EXECUTOR_CODE_CREATION_RULES,
  EXECUTOR_CONSTRAINTS,
  EXECUTOR_OUTPUT_PRINCIPLES,
  EXECUTOR_TEMPLATE,
  EXECUTOR_THINKING_STEPS,
} from './promptTexts';

export type PromptRole = 'ceo' | 'executor';

export interface PromptModel {
  id: string;
  name: string;
}

export interface PromptTool {
  name: string;
  description: string;
}

export interface PromptSkill {
  name: string;
  description: string;
}

const SKILLS_INTRO = '以下技能可供使用，当任务匹配时可以调用 `get_skill_info` 获取详细指令：';

export function buildConstraintsSection(role: PromptRole): string {
  const items = [...COMMON_CONSTRAINTS, ...(role === 'ceo' ? CEO_CONSTRAINTS : EXECUTOR_CONSTRAINTS)];
  return ['## 约束', ...items.map((item) => `- ${item}`)].join('\n');
}

export function buildOutputPrinciplesSection(role: PromptRole): string {
  const items = [...COMMON_OUTPUT_PRINCIPLES, ...(role === 'ceo' ? CEO_OUTPUT_PRINCIPLES : EXECUTOR_OUTPUT_PRINCIPLES)];
  return ['## 输出原则', ...items.map((item, i) => `${i + 1}. **${item}**`)].join('\n');
}

export function buildThinkingProcessSection(role: PromptRole): string {
  const steps = role === 'ceo' ? CEO_THINKING_STEPS : EXECUTOR_THINKING_STEPS;
  return ['## 思考过程', ...steps.map((step, i) => `${i + 1}. ${step}`)].join('\n');
}

export function getCodeCreationRules(role: PromptRole): string {
  return (role === 'ceo' ? CEO_CODE_CREATION_RULES : EXECUTOR_CODE_CREATION_RULES).join('\n');
}

function timeContext(dateText: string): string {
  return ['<current_time>', dateText, '</current_time>'].join('\n');
}

const listLine = (name: string, description: string) => `- **${name}**：${description}`;

/** Each placeholder is replaced at its first occurrence in the text built so far, in order. */
function fill(template: readonly string[], values: Array<[string, string]>): string {
  let text = template.join('\n');
  for (const [placeholder, value] of values) text = text.replace(placeholder, () => value);
  return text;
}

export function buildCeoSystemPrompt(subModels: PromptModel[], tools: PromptTool[], dateText: string, skills: PromptSkill[] = []): string {
  const models = subModels.length ? subModels.map((m) => `- **${m.name}**（ID：\`${m.id}\`）`).join('\n') : '没有可用的子模型';
  const toolLines = tools.map((t) => listLine(t.name, t.description)).join('\n');
  const skillText = skills.length ? [SKILLS_INTRO, ...skills.map((s) => listLine(s.name, s.description))].join('\n') : '';
  return fill(CEO_TEMPLATE, [
    ['{timeContext}', timeContext(dateText)],
    ['{availableModels}', models],
    ['{availableTools}', toolLines],
    ['{availableSkills}', skillText],
    ['{codeCreationRules}', getCodeCreationRules('ceo')],
    ['{thinkingProcess}', buildThinkingProcessSection('ceo')],
    ['{outputFormat}', buildOutputPrinciplesSection('ceo')],
    ['{constraints}', buildConstraintsSection('ceo')],
  ]);
}

export function buildExecutorSystemPrompt(
  tools: PromptTool[],
  context: string | undefined,
  dateText: string,
  skills: PromptSkill[] = [],
): string {
  const skillText = skills.length
    ? ['<available_skills>', SKILLS_INTRO, ...skills.map((s) => listLine(s.name, s.description)), '</available_skills>'].join('\n')
    : '';
  const toolText = [
    '<available_tools>',
    '以下工具可供你调用：',
    ...tools.map((t) => listLine(t.name, t.description)),
    '</available_tools>',
  ].join('\n');
  return fill(EXECUTOR_TEMPLATE, [
    ['{timeContext}', timeContext(dateText)],
    ['{context}', context || '没有额外的上下文'],
    ['{availableSkills}', skillText],
    ['{availableTools}', toolText],
    ['{codeCreationRules}', getCodeCreationRules('executor')],
    ['{thinkingProcess}', buildThinkingProcessSection('executor')],
    ['{outputFormat}', buildOutputPrinciplesSection('executor')],
    ['{constraints}', buildConstraintsSection('executor')],
  ]);
}

/** Today in US English, e.g. "Monday, December 14, 2026" (local time). */
export function formatPromptDate(date: Date = new Date()): string {
  return date.toLocaleDateString('en-US', { weekday: 'long', year: 'numeric', month: 'long', day: 'numeric' });
}
