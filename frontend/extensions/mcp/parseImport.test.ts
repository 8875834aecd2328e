import { describe, expect, it } from 'vitest';
import { parseMcpImport } from './parseImport';

describe('parseMcpImport', () => {
  it.each([
    [
      'first of mcpServers, args joined',
      '{"mcpServers":{"tavily":{"command":"npx","args":["-y","tavily-mcp"],"env":{"TAVILY_API_KEY":"k"}},"other":{"command":"x"}}}',
      { name: 'tavily', command: 'npx', args: '-y tavily-mcp', env: { TAVILY_API_KEY: 'k' } },
    ],
    ['a single server object', '{"command":"node","args":"a  b"}', { name: 'MCP Tool', command: 'node', args: 'a  b', env: {} }],
    ['an empty key', '{"mcpServers":{"":{"command":"c"}}}', { name: 'MCP Tool', command: 'c', args: '', env: {} }],
    [
      'comments, with // inside strings kept',
      `{
        // the server
        "mcpServers": { /* several
        lines */ "fetch": { "command": "node", "args": ["srv.js", "--url", "https://example.com/a//b"] } }
      }`,
      { name: 'fetch', command: 'node', args: 'srv.js --url https://example.com/a//b', env: {} },
    ],
    [
      'an escaped quote before //',
      '{"command":"say \\"hi\\" // not a comment"}',
      { name: 'MCP Tool', command: 'say "hi" // not a comment', args: '', env: {} },
    ],
  ])('%s', (_label, text, expected) => {
    expect(parseMcpImport(text)).toEqual(expected);
  });

  it.each([['not json'], ['{"mcpServers":{}}'], ['{"mcpServers":{"a":null}}'], ['null'], ['{"a":1 /* open']])('refuses %s', (text) => {
    expect(parseMcpImport(text)).toBeNull();
  });
});
