// The content hash of a note's text, as the vault keeps it for every body:
// SHA-1 over "blob <UTF-8 length>\0" followed by the UTF-8 text, in lower-case
// hex. A save learns the new base from it, so it is computed here with the
// browser's own digest instead of sending a whole note through the core again.

const encoder = new TextEncoder();

export async function blobHash(text: string): Promise<string> {
  const body = encoder.encode(text);
  const header = encoder.encode(`blob ${String(body.length)}\0`);
  const whole = new Uint8Array(header.length + body.length);
  whole.set(header);
  whole.set(body, header.length);
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-1', whole));
  let hex = '';
  for (const byte of digest) hex += byte.toString(16).padStart(2, '0');
  return hex;
}
