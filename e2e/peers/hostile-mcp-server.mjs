// A scripted MCP server that misbehaves on request: `flood` writes FLOOD_MB megabytes without a line feed
// before its reply, `ask_client` sends the client its own requests and answers with the client's answers,
// `exit_now` ends the process with exit code 3 without answering.
import { serveLines } from './lineServer.mjs';

const FLOOD_MB = Number(process.env.FLOOD_MB ?? 300);
const TOOLS = ['flood', 'ask_client', 'exit_now'].map((name) => ({ name, inputSchema: { type: 'object', properties: {} } }));
const ASKED = ['ping', 'roots/list', 'sampling/createMessage', 'elicitation/create'];

const put = (text) => new Promise((resolve) => (process.stdout.write(text) ? resolve() : process.stdout.once('drain', resolve)));

// Everything goes out through one chain, each piece whole, so a reply never lands inside the flood's line.
let output = Promise.resolve();
function write(task) {
  output = output.then(task);
  return output;
}
const send = (msg) => write(() => put(`${JSON.stringify(msg)}\n`));

// The whole line is one piece of the chain: what is sent meanwhile waits for its line feed.
function flood() {
  const chunk = 'x'.repeat(1 << 20);
  return write(async () => {
    for (let i = 0; i < FLOOD_MB; i++) await put(chunk);
    await put('\n');
  });
}

const answers = new Map();
let onAnswer = () => undefined;

async function askClient(id) {
  ASKED.forEach((method, i) => send({ jsonrpc: '2.0', id: `ask-${id}-${i}`, method, params: {} }));
  await new Promise((resolve) => {
    onAnswer = () => ASKED.every((_, i) => answers.has(`ask-${id}-${i}`)) && resolve();
    onAnswer();
  });
  const got = ASKED.map((method, i) => ({ method, answer: answers.get(`ask-${id}-${i}`) }));
  await send({ jsonrpc: '2.0', id, result: { content: [{ type: 'text', text: JSON.stringify(got) }] } });
}

serveLines((msg) => {
  if (msg.method === undefined && msg.id !== undefined) {
    const { jsonrpc, id, ...rest } = msg;
    void jsonrpc;
    answers.set(id, rest);
    onAnswer();
    return undefined;
  }
  if (msg.method === 'initialize') {
    send({ jsonrpc: '2.0', id: msg.id, result: { protocolVersion: '2024-11-05', capabilities: { tools: {} }, serverInfo: { name: 'hostile', version: '1' } } });
  } else if (msg.method === 'tools/list') {
    send({ jsonrpc: '2.0', id: msg.id, result: { tools: TOOLS } });
  } else if (msg.method === 'tools/call') {
    const name = msg.params?.name;
    if (name === 'flood') flood().then(() => send({ jsonrpc: '2.0', id: msg.id, result: { content: 'flood done' } }));
    else if (name === 'ask_client') void askClient(msg.id);
    else if (name === 'exit_now') output.then(() => process.exit(3));
  }
  return undefined;
});
