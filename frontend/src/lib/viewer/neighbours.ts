export interface Neighbours {
  prev?: string;
  next?: string;
}

export function neighboursOf(ordered: readonly string[], id: string | null): Neighbours {
  if (id === null) return {};
  const at = ordered.indexOf(id);
  if (at < 0) return {};
  const found: Neighbours = {};
  if (at > 0) found.prev = ordered[at - 1];
  if (at < ordered.length - 1) found.next = ordered[at + 1];
  return found;
}
