// Scripted MCP servers behind the fake host's MCP commands, for the plugin's and the page's tests.
import type { FakeHost } from '../../../test-support/fakeHost';

export interface SentMessage {
  processId: string;
  id?: number;
  method: string;
  params: unknown;
}

/** What a server does with a request: a reply payload, 'silent', or 'early' + payload (sent before the id is known). */
export type Behaviour = (msg: SentMessage) => { reply?: unknown; early?: boolean } | 'silent';

export interface McpToolSpec {
  name: string;
  description?: string;
  inputSchema?: unknown;
}

export function defaultBehaviour(tools: McpToolSpec[], call?: (name: string, args: unknown) => unknown): Behaviour {
  return (msg) => {
    if (msg.method === 'initialize')
      return { reply: { jsonrpc: '2.0', id: msg.id, result: { protocolVersion: '2024-11-05', capabilities: {} } } };
    if (msg.method === 'tools/list') return { reply: { jsonrpc: '2.0', id: msg.id, result: { tools } } };
    if (msg.method === 'tools/call') {
      const p = msg.params as { name: string; arguments: unknown };
      const result = call ? call(p.name, p.arguments) : { content: [{ type: 'text', text: `called ${p.name}` }] };
      return { reply: { jsonrpc: '2.0', id: msg.id, result } };
    }
    return 'silent';
  };
}

export class FakeMcpServers {
  readonly sent: SentMessage[] = [];
  readonly spawned: Array<{ processId: string; command: string; args: string[]; envVars: Record<string, string> }> = [];
  readonly killed: string[] = [];
  /** The client's answers to the servers' own requests. */
  readonly answered: Array<{ processId: string; id: unknown; result: unknown; error: unknown }> = [];
  private readonly running = new Map<string, { nextId: number; behaviour: Behaviour }>();
  behaviourFor: (processId: string, command: string) => Behaviour = () => defaultBehaviour([]);

  constructor(private readonly host: FakeHost) {
    host.on('spawn_mcp_process', (a) => {
      if (a.envVars === undefined || a.envVars === null)
        throw 'invalid args `envVars` for command `spawn_mcp_process`: command spawn_mcp_process missing required key envVars';
      if (a.command === '' || a.command === 'missing-program') throw '启动进程失败: program not found';
      this.spawned.push({ processId: a.processId, command: a.command, args: a.args, envVars: a.envVars });
      this.running.set(a.processId, { nextId: 0, behaviour: this.behaviourFor(a.processId, a.command) });
      return null;
    });
    host.on('send_mcp_request', (a) => this.receive(a.processId, a.method, a.params, true));
    host.on('send_mcp_notification', (a) => this.receive(a.processId, a.method, a.params, false));
    host.on('send_mcp_response', (a) => {
      if (!this.running.has(a.processId)) throw '进程不存在';
      this.answered.push({ processId: a.processId, id: a.id, result: a.result, error: a.error });
      return null;
    });
    host.on('kill_mcp_process', ({ processId }) => {
      if (!this.running.delete(processId)) throw '进程不存在';
      this.killed.push(processId);
      return null;
    });
  }

  isRunning(processId: string): boolean {
    return this.running.has(processId);
  }

  methods(processId?: string): string[] {
    return this.sent.filter((m) => processId === undefined || m.processId === processId).map((m) => m.method);
  }

  emit(processId: string, payload: unknown, event = 'mcp-response'): void {
    this.host.emit(`${event}-${processId}`, payload);
  }

  private receive(processId: string, method: string, params: unknown, request: boolean) {
    const proc = this.running.get(processId);
    if (!proc) throw '进程不存在';
    const msg: SentMessage = { processId, method, params };
    if (request) msg.id = ++proc.nextId;
    this.sent.push(msg);
    if (!request) return null;
    const answer = proc.behaviour(msg);
    if (answer !== 'silent' && answer.reply !== undefined) {
      if (answer.early) this.emit(processId, answer.reply);
      else setTimeout(() => this.emit(processId, answer.reply), 0);
    }
    return { id: msg.id, jsonrpc: '2.0' };
  }
}
