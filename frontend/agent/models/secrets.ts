// Keeps API keys away from insecure addresses and out of texts the user or the console sees.

const MAX_ERROR_BODY = 2000;

function isLoopbackHost(hostname: string): boolean {
  const h = hostname.replace(/^\[|\]$/g, '').toLowerCase();
  if (h === 'localhost' || h === '::1') return true;
  return /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(h);
}

/** A key may travel only over TLS, or in the clear to this machine. */
export function isKeySafeAddress(address: string): boolean {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return false;
  }
  if (url.protocol === 'https:') return true;
  return url.protocol === 'http:' && isLoopbackHost(url.hostname);
}

/** Replaces every occurrence of the key, then caps the text. */
export function maskSecret(text: string, secret: string | undefined, max = MAX_ERROR_BODY): string {
  let out = text;
  if (secret && secret.length >= 4) out = out.split(secret).join('***');
  if (out.length > max) out = `${out.slice(0, max)}…`;
  return out;
}
