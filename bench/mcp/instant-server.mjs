// A scripted MCP server that answers every request at once, echoing its params back as the result.
import { serveLines } from '../../e2e/peers/lineServer.mjs';

serveLines((msg) =>
  msg.id === undefined
    ? undefined
    : { jsonrpc: '2.0', id: msg.id, result: { content: [{ type: 'text', text: JSON.stringify(msg.params) }] } },
);
