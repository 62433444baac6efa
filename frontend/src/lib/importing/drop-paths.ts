/**
 * The local paths in a drop's URI list (RFC 2483: one URI a line, "#" lines are comments); only
 * file URIs count, and a host other than none or localhost names another computer.
 */
export function pathsFromUriList(list: string): string[] {
  const paths: string[] = [];
  for (const line of list.split(/\r?\n/)) {
    const entry = line.trim();
    if (entry === '' || entry.startsWith('#')) continue;
    let url: URL;
    try {
      url = new URL(entry);
    } catch {
      continue;
    }
    if (url.protocol !== 'file:' || (url.hostname !== '' && url.hostname !== 'localhost')) continue;
    let path: string;
    try {
      path = decodeURIComponent(url.pathname);
    } catch {
      continue;
    }
    // A Windows drive path arrives as /C:/...
    paths.push(/^\/[A-Za-z]:\//.test(path) ? path.slice(1) : path);
  }
  return paths;
}
