// The passphrase prompt marks itself with this attribute; while it is in the
// document every other overlay leaves Escape and outside presses to it.

export const PASSPHRASE_PROMPT_ATTRIBUTE = 'data-quarn-passphrase-prompt';

/** True while a passphrase prompt is shown and `element` (when given) is not inside it. */
export function standsBack(element?: Element | null, doc: Document = document): boolean {
  const prompt = doc.querySelector(`[${PASSPHRASE_PROMPT_ATTRIBUTE}]`);
  if (prompt === null) return false;
  return !(element != null && prompt.contains(element));
}
