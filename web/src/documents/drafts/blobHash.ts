// The content hash of a note's text, as the vault keeps it for every body:
// SHA-1 over "blob <UTF-8 length>\0" followed by the UTF-8 text, in lower-case
// hex. A save learns the new base from it, so it is computed here with the
// browser's own digest instead of sending a whole note through the core again.

const encoder = new TextEncoder();

export async function blobHash(text: string): Promise<string> {
  // The text is encoded once, after room for the longest header it could
  // need; the header then goes just before it, so a long note is not copied
  // again to put the two together.
  const room = `blob ${String(text.length * 3)}\0`.length;
  const buffer = new Uint8Array(room + text.length * 3);
  const { written } = encoder.encodeInto(text, buffer.subarray(room));
  const header = encoder.encode(`blob ${String(written)}\0`);
  const start = room - header.length;
  buffer.set(header, start);
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-1', buffer.subarray(start, room + written)));
  let hex = '';
  for (const byte of digest) hex += byte.toString(16).padStart(2, '0');
  return hex;
}
