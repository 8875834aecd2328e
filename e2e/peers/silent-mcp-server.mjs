// A scripted MCP server that completes the handshake and lists one tool, then never answers a call.
import { serveLines } from './lineServer.mjs';

serveLines((msg) => {
  if (msg.method === 'initialize') {
    return { jsonrpc: '2.0', id: msg.id, result: { protocolVersion: '2024-11-05', capabilities: { tools: {} }, serverInfo: { name: 'silent', version: '1' } } };
  }
  if (msg.method === 'tools/list') {
    return { jsonrpc: '2.0', id: msg.id, result: { tools: [{ name: 'wait_forever', inputSchema: { type: 'object', properties: {} } }] } };
  }
  return undefined;
});
