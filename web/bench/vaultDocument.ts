// A generated vault document of 20,000 records and 2,000 note bodies (about
// 18 MB of JSON), the same one core/bench/generated_vault.h writes: one folder,
// a person every tenth record, a note with a 5,600-character body every fifth
// record until the bodies run out, and todos for the rest.

const PERSON_ID = 'person:p100000';

function stampOf(i: number): string {
  return `2026-0${String(1 + (i % 9))}-1${String(i % 10)}T10:00:00`;
}

function bodyText(id: string): string {
  // Written as JSON string content: the line breaks are escapes.
  let text = `# Meeting ${id}\\n`;
  while (text.length < 5600)
    text += 'Discussed the plan with @p100000 and [[Person 100010]]; next steps #garden 3/26.\\n';
  return text;
}

/** The document's JSON text. */
export function generateVaultText(recordCount = 20000, bodyCount = 2000): string {
  const recs: string[] = [
    '{"id":"folder:notes","type":"folder","slug":"notes","title":"Vault","aliases":[],"archived":null,' +
      '"created":"2026-01-01T00:00:00","createdBy":"manual","updated":"2026-01-01T00:00:00","updatedBy":"manual",' +
      '"tree":"notes","parent":null,"dir":"inbox","role":"inbox","locked":true}',
  ];
  const bodies: string[] = [];
  for (let i = 0; i < recordCount - 1; i++) {
    const id = String(100000 + i);
    const stamp = stampOf(i);
    if (i % 10 === 0) {
      recs.push(
        `{"id":"person:p${id}","type":"person","slug":"p${id}","title":"Person ${id}","aliases":[],"archived":null,` +
          `"created":"${stamp}","createdBy":"manual","updated":"${stamp}","updatedBy":"manual",` +
          `"folder":"folder:notes","handle":"p${id}","tags":["friend"],` +
          `"emails":[{"value":"p${id}@example.org","pref":true}]}`,
      );
    } else if (i < bodyCount * 5 && i % 5 === 1) {
      recs.push(
        `{"id":"note:n${id}","type":"item","slug":"n${id}","title":"Meeting notes ${id}","aliases":[],"archived":null,` +
          `"created":"${stamp}","createdBy":"tamsel@mac","updated":"${stamp}","updatedBy":"tamsel@mac",` +
          `"body":{"folder":"folder:notes"}}`,
      );
      bodies.push(`["note:n${id}","${bodyText(id)}"]`);
    } else {
      recs.push(
        `{"id":"todo:t${id}","type":"item","slug":"t${id}","title":"Todo number ${id} with a title","aliases":[],` +
          `"archived":null,"created":"${stamp}","createdBy":"tamsel@mac","updated":"${stamp}",` +
          `"updatedBy":"tamsel@mac","task":{"status":"todo","done":null,"day":"2026-12-${String(10 + (i % 18))}",` +
          `"rank":"a${id}"},"links":{"people":["${PERSON_ID}"]}}`,
      );
    }
  }
  return (
    `{"version":2,"recs":[${recs.join(',')}],"bodies":[${bodies.join(',')}],"activity":[],` +
    '"meta":{"schemaVersion":4,"seedVersion":0,"rev":1,"origin":"baseline","writes":0},"prefs":{}}'
  );
}
