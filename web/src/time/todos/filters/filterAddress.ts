// The filter in the page's address: the query written with spaces as %20 and
// with the characters filter text is made of (`:`, `,`, `;`, `@`, `!`, `'`,
// `(`, `)`, `~`) left as they are, so an address stays readable.

/** The query text of the parameters; empty ones are left out. */
export function queryText(params: Iterable<readonly [string, string]>): string {
  const parts: string[] = [];
  for (const [key, value] of params) {
    if (value === '') continue;
    parts.push(`${readable(key)}=${readable(value)}`);
  }
  return parts.join('&');
}

function readable(text: string): string {
  // encodeURIComponent writes spaces as %20 and leaves ! ' ( ) ~ alone.
  return encodeURIComponent(text).replace(/%3A|%2C|%3B|%40/gi, (m) => decodeURIComponent(m));
}

/** The address of `path` with its query's `f` set to the filter (removed when empty). */
export function filterHash(
  path: string,
  query: { forEach(fn: (value: string, key: string) => void): void },
  f: string,
): string {
  const entries: [string, string][] = [];
  query.forEach((value, key) => {
    entries.push([key, value]);
  });
  // The filter keeps its place among the parameters, else comes last.
  const params = entries.filter(([key], i) => key !== 'f' || entries.findIndex(([k]) => k === 'f') === i);
  const at = params.findIndex(([key]) => key === 'f');
  if (at < 0) params.push(['f', f]);
  else params[at] = ['f', f];
  const text = queryText(params);
  return `#${path}${text === '' ? '' : `?${text}`}`;
}
