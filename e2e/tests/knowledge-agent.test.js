// The agent, driven by a fake provider, works the knowledge base through the business tools in the
// real window: it creates a folder, creates, writes and reads a document in it, meets two refusals,
// and each result reaches the next provider request; the files and index.json lie where they should.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { startProgram } from '../harness.js';
import { waitUntil } from '../waitUntil.js';
import { startNewChat } from '../chat.js';
import { answer, startFakeProvider } from '../../frontend/agent/testing/fakeProvider.mjs';

const DEVICE = `${Date.now().toString(36)}-e2eknowl`;

function seed(providerUrl) {
  const now = new Date().toISOString();
  const model = { id: 'model_main', name: 'main-model', provider: 'DeepSeek', modelName: 'main-model', apiKey: 'sk-e2e-knowledge-0001', baseUrl: providerUrl, logo: '/deepseek.png', createdAt: now, userId: DEVICE };
  const dir = `corvane/user_${DEVICE}/models`;
  return {
    'corvane/device_id.json': JSON.stringify({ deviceId: DEVICE, createdAt: Date.now() }),
    [`${dir}/models.json`]: JSON.stringify([model]),
    [`${dir}/selected_model_id.json`]: 'model_main',
  };
}

const call = (id, name, args) => ({ id, name, arguments: JSON.stringify(args) });
/** The tool messages of a request, by tool call id, parsed. */
const toolResults = (req) =>
  Object.fromEntries(req.body.messages.filter((m) => m.role === 'tool').map((m) => [m.tool_call_id, JSON.parse(m.content)]));

test('the agent creates a folder, writes and reads a document through the business tools', async () => {
  const provider = await startFakeProvider();
  let round = 0;
  provider.setHandler((req) => {
    round++;
    const results = toolResults(req);
    if (round === 1) return answer({ content: '先建文件夹。', toolCalls: [call('c1', 'create_folder', { title: '项目资料' })] });
    if (round === 2) {
      return answer({
        content: '再写文档。',
        toolCalls: [call('c2', 'create_document', { title: '计划.txt', content: '第一版', parent_id: results.c1.id })],
      });
    }
    if (round === 3) {
      const doc = results.c2.document;
      return answer({
        content: '改写并读回。',
        toolCalls: [
          call('c3', 'write_file', { file_id: doc.id, content: '第二版\n第二行' }),
          call('c4', 'read_file', { file_id: doc.id }),
          call('c5', 'read_file', { file_id: 'nope' }),
          call('c6', 'create_folder', { title: '子', parentId: 'nope' }),
        ],
      });
    }
    return answer({ content: '知识库已整理完毕。' });
  });

  const p = await startProgram({ name: 'knowledge-agent', files: seed(provider.url) });
  const { driver, dataDir } = p;
  try {
    const input = await startNewChat(p);
    await input.sendKeys('整理知识库', Key.ENTER);
    await waitUntil('final reply', async () => (await driver.findElements(By.xpath("//*[contains(text(), '知识库已整理完毕。')]"))).length > 0, 30000);
    assert.equal(provider.requests.length, 4);

    // Every tool's business tools are offered, and each result reaches the next request.
    const names = provider.requests[0].body.tools.map((t) => t.function.name);
    for (const n of ['list_files', 'read_file', 'write_file', 'create_document', 'create_folder', 'move_resource']) assert.ok(names.includes(n), n);
    const folder = toolResults(provider.requests[1]).c1;
    assert.equal(folder.title, '项目资料');
    assert.equal(folder.fileType, 'folder');
    assert.match(folder.id, /^\d{13}_项目资料$/);
    const { document } = toolResults(provider.requests[2]).c2;
    assert.equal(document.title, '计划');
    assert.equal(document.parentId, folder.id);
    assert.match(document.id, /^\d{13}_计划$/);
    const last = toolResults(provider.requests[3]);
    assert.deepEqual(last.c3, { message: 'File written successfully' });
    assert.deepEqual(last.c4, { type: 'text', content: '第二版\n第二行' });
    assert.deepEqual(last.c5, { success: false, error: 'File not found: nope' });
    assert.deepEqual(last.c6, { success: false, error: 'Folder not found' });

    // On disk: the folder's directory, the content file inside it, and the index.
    const knowledge = path.join(dataDir, `user_${DEVICE}`, 'knowledge');
    assert.ok(statSync(path.join(knowledge, folder.id)).isDirectory());
    assert.equal(readFileSync(path.join(knowledge, folder.id, `doc_${document.id}.txt`), 'utf8'), '第二版\n第二行');
    assert.ok(!existsSync(path.join(knowledge, `doc_${document.id}.txt`)));
    const indexText = readFileSync(path.join(knowledge, 'index.json'), 'utf8');
    const index = JSON.parse(indexText);
    assert.equal(indexText, JSON.stringify(index), 'compact JSON');
    assert.deepEqual(index.map((i) => i.id), [document.id, folder.id]);
    assert.deepEqual(Object.keys(index[0]), ['id', 'title', 'content', 'createdAt', 'updatedAt', 'fileType', 'parentId']);
    assert.equal(index[0].content, '第一版', 'the index keeps the creation text');
    assert.ok(index[0].updatedAt > index[0].createdAt, 'the write renews updatedAt');
    assert.deepEqual(Object.keys(index[1]), ['id', 'title', 'createdAt', 'updatedAt', 'fileType']);
    await p.screenshot('knowledge-agent');
  } catch (err) {
    await p.screenshot('knowledge-agent-failure').catch(() => undefined);
    throw new Error(`${err.message}\nprovider requests: ${provider.requests.length}`);
  } finally {
    await p.stop().catch(() => undefined);
    await provider.close();
  }
});
