// A note of a given size for the editor benchmark: the constructs the live
// preview draws (headings, marks, lists, task boxes, quotes, wiki links,
// code), repeated.

export function benchNote(size: number): string {
  const parts: string[] = [];
  let length = 0;
  for (let i = 0; length < size; i++) {
    const part =
      `## Section ${String(i)}\n\nSome *emphasis*, **strong**, ~~old~~ and \`code\` with [a link](https://x.example/${String(i)}) ` +
      `and [[Page ${String(i % 50)}|a page]], @ana and #garden.\nA second line of the paragraph.\n\n` +
      '- [ ] task one\n- [x] task two\n- plain item\n\n> quoted text\n> on two lines\n\n```\nlet x = 1;\n```\n\n';
    parts.push(part);
    length += part.length;
  }
  return parts.join('').slice(0, size);
}
