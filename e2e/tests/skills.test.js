// Skills in the real window: an archive with two top-level folders is refused with the reason in the
// dialog; an archive packed as one folder (with the __MACOSX folder and .DS_Store desktop tools add),
// made here with python's zipfile, is installed through the scripted file dialog, its tile shows, the
// next request's system prompt lists it, the model's get_skill_info call returns its instructions,
// and deleting the tile removes folder and index entry.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { startProgram } from '../harness.js';
import { waitUntil } from '../waitUntil.js';
import { jsClick, rightClick as pageRightClick } from '../pageEvents.js';
import { answer, startFakeProvider } from '../../frontend/agent/testing/fakeProvider.mjs';

const DEVICE = `${Date.now().toString(36)}-e2eskil1`;
const INSTRUCTIONS = '# 用法\n先拆分，再合并。';
const SKILL_MD = `---\nname: PDF 工具\ndescription: 拆分与合并 PDF 文件\nversion: "1.2.0"\ntags: [pdf]\n---\n\n${INSTRUCTIONS}\n`;

// Each entry: [name, text]; a name ending in '/' is a folder entry.
function makeArchive(file, entries) {
  const script = `
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name, text in json.loads(sys.argv[2]):
        z.writestr(name, text)
`;
  execFileSync('python3', ['-c', script, file, JSON.stringify(entries)]);
}

function seed(providerUrl) {
  const now = new Date().toISOString();
  const model = { id: 'model_main', name: 'main-model', provider: 'DeepSeek', modelName: 'main-model', apiKey: 'sk-e2e-skills', baseUrl: providerUrl, logo: '/deepseek.png', createdAt: now, userId: DEVICE };
  return {
    'corvane/device_id.json': JSON.stringify({ deviceId: DEVICE, createdAt: Date.now() }),
    [`corvane/user_${DEVICE}/models/models.json`]: JSON.stringify([model]),
    [`corvane/user_${DEVICE}/models/selected_model_id.json`]: 'model_main',
  };
}

const toolMessages = (req) => (req.body?.messages ?? []).filter((m) => m.role === 'tool');
const systemPrompt = (req) => (req.body?.messages ?? []).find((m) => m.role === 'system')?.content ?? '';

test('skills: upload, tile, prompt, get_skill_info and deletion', { timeout: 180_000 }, async () => {
  const work = mkdtempSync(path.join(tmpdir(), 'corvane-skills-'));
  const twoFolders = path.join(work, 'two-skills.zip');
  makeArchive(twoFolders, [['one/SKILL.md', SKILL_MD], ['two/SKILL.md', SKILL_MD]]);
  const archive = path.join(work, 'pdf-tools-1.2.0.zip');
  makeArchive(archive, [
    ['pdf-tools/', ''],
    ['pdf-tools/SKILL.md', SKILL_MD],
    ['pdf-tools/setup.md', '安装 qpdf'],
    ['pdf-tools/../../outside.md', 'never written'],
    ['__MACOSX/pdf-tools/._SKILL.md', 'resource fork'],
    ['.DS_Store', 'finder'],
  ]);
  const answers = path.join(work, 'answers.txt');
  writeFileSync(answers, `${twoFolders}\n${archive}\n`);

  const provider = await startFakeProvider();
  provider.setHandler((req) => {
    const last = req.body.messages.at(-1);
    if (last.role === 'tool') return answer({ content: '技能说明已读取' });
    return answer({ content: '', toolCalls: [{ id: 'call_skill', name: 'get_skill_info', arguments: JSON.stringify({ skill_name: 'PDF 工具' }) }] });
  });

  const p = await startProgram({ name: 'skills', files: seed(provider.url), args: [`--scripted-dialogs=${answers}`] });
  const { driver, dataDir } = p;
  const click = (el) => jsClick(driver, el);
  const skillsDir = path.join(dataDir, `user_${DEVICE}`, 'skills');
  const tileXpath = "//*[@data-testid='extension-tile'][@data-kind='skill'][normalize-space(.)='PDF 工具']";
  const openUpload = async () => {
    await pageRightClick(driver, await p.waitFor(By.css('[data-testid="model-manager"]')));
    await click(await p.waitFor(By.xpath("//*[@role='menuitem'][normalize-space(.)='添加 Skills']")));
    await click(await p.waitFor(By.xpath("//button[normalize-space(.)='上传文件']")));
  };
  try {
    // Two top-level folders: refused, saying why, with the file still chosen.
    await click(await p.waitFor(By.css('[title="市场"]')));
    await openUpload();
    await p.waitFor(By.xpath("//*[normalize-space(.)='two-skills.zip']"));
    await click(await driver.findElement(By.xpath("//button[normalize-space(.)='确认']")));
    const refusal = await p.waitFor(By.css('[data-testid="skill-upload"] [role="alert"]'), 20_000);
    assert.equal(
      await refusal.getText(),
      "Install failed: The archive has several top-level folders (one, two) and no SKILL.md at its root: put the skill's files at the root or in a single folder",
    );
    assert.ok(!existsSync(path.join(skillsDir, 'two-skills')), 'nothing is installed');
    await click(await driver.findElement(By.xpath("//button[normalize-space(.)='取消']")));
    await waitUntil('dialog closed', async () => (await driver.findElements(By.css('[data-testid="skill-upload"]'))).length === 0);

    // One top-level folder: installed as the skill's root.
    await openUpload();
    await p.waitFor(By.xpath("//*[normalize-space(.)='pdf-tools-1.2.0.zip']"));
    await click(await driver.findElement(By.xpath("//button[normalize-space(.)='确认']")));
    await p.waitFor(By.xpath(tileXpath), 20_000);
    assert.equal(readFileSync(path.join(skillsDir, 'pdf-tools', 'SKILL.md'), 'utf8'), SKILL_MD);
    assert.equal(readFileSync(path.join(skillsDir, 'pdf-tools', 'setup.md'), 'utf8'), '安装 qpdf');
    assert.ok(!existsSync(path.join(skillsDir, 'outside.md')), 'an entry leading out of the folder is not written');
    assert.deepEqual(readdirSync(path.join(skillsDir, 'pdf-tools')).sort(), ['SKILL.md', 'setup.md']);
    assert.deepEqual(readdirSync(skillsDir).sort(), ['index.json', 'pdf-tools'], 'neither __MACOSX nor .DS_Store is installed');
    const index = JSON.parse(readFileSync(path.join(skillsDir, 'index.json'), 'utf8'));
    assert.deepEqual(index.skills, ['pdf-tools']);
    assert.equal(index.version, '2.0.0');
    assert.deepEqual(readdirSync(path.join(dataDir, `user_${DEVICE}`, 'skills_upload')), [], 'no staging folder is left');

    // The next request lists the skill; the model's get_skill_info call gets its instructions.
    await click(await p.waitFor(By.css('[title="消息"]')));
    await click(await p.waitFor(By.xpath("//button[contains(., '新建')]")));
    const input = await p.waitFor(By.css('textarea'));
    await driver.wait(() => input.isEnabled(), 60_000);
    await input.sendKeys('请用技能处理 PDF', Key.ENTER);
    const first = await waitUntil('a request with a system prompt', () => provider.requests.find((r) => systemPrompt(r) !== ''), 40_000);
    assert.ok(systemPrompt(first).includes('- **PDF 工具**：拆分与合并 PDF 文件'), systemPrompt(first).slice(0, 3000));
    assert.ok(first.body.tools.some((t) => t.function.name === 'get_skill_info'));
    const second = await waitUntil('request after the skill call', () => provider.requests.find((r) => toolMessages(r).length > 0), 40_000);
    const toolMessage = toolMessages(second).find((m) => m.tool_call_id === 'call_skill');
    assert.deepEqual(JSON.parse(toolMessage.content), {
      skill_name: 'PDF 工具',
      slug: 'pdf-tools',
      description: '拆分与合并 PDF 文件',
      version: '1.2.0',
      tools: [],
      tags: ['pdf'],
      instructions: INSTRUCTIONS,
    });
    await p.waitFor(By.xpath("//*[contains(., '技能说明已读取')]"));

    // Deleting the tile removes the folder and the index entry.
    await click(await p.waitFor(By.css('[title="市场"]')));
    await pageRightClick(driver, await p.waitFor(By.xpath(tileXpath)));
    await click(await p.waitFor(By.xpath("//*[@role='menuitem'][normalize-space(.)='删除']")));
    await waitUntil('tile gone', async () => (await driver.findElements(By.xpath(tileXpath))).length === 0);
    assert.ok(!existsSync(path.join(skillsDir, 'pdf-tools')), 'the skill folder is removed');
    assert.deepEqual(JSON.parse(readFileSync(path.join(skillsDir, 'index.json'), 'utf8')).skills, []);
  } catch (err) {
    await p.screenshot('skills-failure').catch(() => undefined);
    const text = await driver.executeScript('return document.body.innerText').catch(() => '');
    throw new Error(`${err.stack}\nprovider requests: ${provider.requests.length}\npage text: ${String(text).slice(0, 1500)}`);
  } finally {
    await p.stop().catch(() => undefined);
    await provider.close();
    rmSync(work, { recursive: true, force: true });
  }
});
