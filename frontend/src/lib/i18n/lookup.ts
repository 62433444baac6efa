/** A catalogue as stored: sections are objects, leaves message strings. */
export interface MessageTree {
  [segment: string]: string | MessageTree;
}

/**
 * The message under a dotted key: the key as one flat entry first, then segment by segment,
 * trying at every level the rest of the path as one entry too.
 */
export function findMessage(tree: MessageTree, key: string): string | undefined {
  return walk(tree, key.split('.'));
}

function walk(node: MessageTree, segments: string[]): string | undefined {
  const whole = node[segments.join('.')];
  if (typeof whole === 'string') return whole;
  if (segments.length < 2) return undefined;
  const child = node[segments[0]];
  return typeof child === 'object' ? walk(child, segments.slice(1)) : undefined;
}

/** Every dotted key of a catalogue with its message. */
export function flatten(tree: MessageTree, prefix = ''): Map<string, string> {
  const entries = new Map<string, string>();
  for (const [segment, value] of Object.entries(tree)) {
    const key = prefix ? `${prefix}.${segment}` : segment;
    if (typeof value === 'string') entries.set(key, value);
    else for (const [inner, message] of flatten(value, key)) entries.set(inner, message);
  }
  return entries;
}
