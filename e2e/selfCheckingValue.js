// Values that prove their own integrity: a header line with a tag, the body's length and its hash, then a body
// derived from the tag. A torn, truncated or mixed file fails the check; the tag tells which write it came from.
//   const { make, check } = valueKit();  make('k3#2', 4096) -> text of about 4096 UTF-8 bytes
//   check(text) -> { tag } or { error }
// `valueKit` has no outside references, so the page can get it as `(${valueKit})()`.
export function valueKit() {
  const FNV_OFFSET = 0x811c9dc5;
  const fnv = (h, code) => Math.imul(h ^ code, 0x01000193) >>> 0;
  const hashText = (text) => {
    let h = FNV_OFFSET;
    for (let i = 0; i < text.length; i++) h = fnv(h, text.charCodeAt(i));
    return h;
  };
  const hex = (h) => h.toString(16).padStart(8, '0');

  // One in eight characters is a CJK ideograph (three UTF-8 bytes), so a body of n characters is about 1.25 n bytes.
  function body(tag, chars) {
    let s = hashText(tag) || 1;
    let h = FNV_OFFSET;
    const parts = [];
    const chunk = new Uint16Array(Math.min(chars, 32768));
    for (let done = 0; done < chars; ) {
      const n = Math.min(chunk.length, chars - done);
      for (let i = 0; i < n; i++) {
        s ^= s << 13;
        s ^= s >>> 17;
        s ^= s << 5;
        const r = s >>> 0;
        const code = (r & 7) === 0 ? 0x4e00 + (r >>> 3) % 0x5000 : 0x61 + (r >>> 3) % 26;
        chunk[i] = code;
        h = fnv(h, code);
      }
      parts.push(String.fromCharCode.apply(null, n === chunk.length ? chunk : chunk.subarray(0, n)));
      done += n;
    }
    return { text: parts.join(''), hash: h };
  }

  function make(tag, bytes) {
    const { text, hash } = body(tag, Math.max(1, Math.round(bytes / 1.25)));
    return `CVT1 ${tag} ${text.length} ${hex(hash)}\n${text}`;
  }

  function check(text) {
    if (typeof text !== 'string') return { error: `not text: ${typeof text}` };
    const nl = text.indexOf('\n');
    const head = (nl < 0 ? text.slice(0, 80) : text.slice(0, nl)).split(' ');
    if (nl < 0 || head.length !== 4 || head[0] !== 'CVT1') return { error: `bad header: ${JSON.stringify(head.join(' ').slice(0, 80))} (length ${text.length})` };
    const [, tag, length, hash] = head;
    const rest = text.slice(nl + 1);
    if (rest.length !== Number(length)) return { tag, error: `${tag}: body of ${rest.length} characters, header says ${length}` };
    if (hex(hashText(rest)) !== hash) return { tag, error: `${tag}: body hash differs` };
    return { tag };
  }

  return { make, check };
}
