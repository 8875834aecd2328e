// HTML of the finished trees the workers hand over. These trees hold only elements and text (raw
// HTML is text by then), so a short serializer does, with attribute names from hast's own property
// table. A general one (hast-util-to-html) took two and a half times as long per group in a
// worker's first reply, before the engine has compiled much, and the first reply waited on it.
import type { Properties, RootContent } from 'hast';
import { find, html } from 'property-information';

const VOID = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source', 'track', 'wbr']);

const TEXT_ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;' };
const ATTRIBUTE_ESCAPES: Record<string, string> = { '&': '&amp;', '"': '&quot;' };
const textOf = (value: string) => value.replace(/[&<>]/g, (c) => TEXT_ESCAPES[c]);
const attributeOf = (value: string) => value.replace(/[&"]/g, (c) => ATTRIBUTE_ESCAPES[c]);

// Property names to their attribute, looked up once each.
const names = new Map<string, ReturnType<typeof find>>();

function attributes(properties: Properties): string {
  let out = '';
  for (const key in properties) {
    const value = properties[key];
    if (value === undefined || value === null || value === false || (typeof value === 'number' && Number.isNaN(value))) continue;
    let info = names.get(key);
    if (!info) {
      info = find(html, key);
      names.set(key, info);
    }
    if (value === true && (info.boolean || info.overloadedBoolean)) {
      out += ' ' + info.attribute;
      continue;
    }
    const text = Array.isArray(value) ? value.join(info.commaSeparated ? ', ' : ' ') : String(value);
    out += ` ${info.attribute}="${attributeOf(text)}"`;
  }
  return out;
}

/** The HTML of `nodes`, elements and text; anything else (these trees hold none) is left out. */
export function treeHtml(nodes: readonly RootContent[]): string {
  let out = '';
  for (const node of nodes) {
    if (node.type === 'text') out += textOf(node.value);
    else if (node.type === 'element') {
      out += `<${node.tagName}${attributes(node.properties)}>`;
      if (!VOID.has(node.tagName)) out += `${treeHtml(node.children)}</${node.tagName}>`;
    }
  }
  return out;
}
