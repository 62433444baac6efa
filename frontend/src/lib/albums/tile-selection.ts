/** The selection after a click on `id`: plain replaces, Ctrl/Cmd toggles, Shift extends a range. */
export function clickSelection(
  selected: readonly string[],
  anchor: string | null,
  ids: readonly string[],
  id: string,
  modifier: { toggle: boolean; range: boolean }
): string[] {
  if (modifier.range && anchor !== null && ids.includes(anchor)) {
    const [from, to] = [ids.indexOf(anchor), ids.indexOf(id)].sort((a, b) => a - b);
    return ids.slice(from, to + 1);
  }
  if (modifier.toggle) return selected.includes(id) ? selected.filter((other) => other !== id) : [...selected, id];
  return [id];
}

/** The index a dragged member moves to among the album's other members, dropped on `target`. */
export function dropPosition(ids: readonly string[], dragged: string, target: string): number {
  if (dragged === target) return ids.indexOf(dragged);
  const others = ids.filter((id) => id !== dragged);
  const at = others.indexOf(target);
  if (at < 0) return others.length;
  // Dropped on a later tile it goes after that tile, on an earlier one before it.
  return ids.indexOf(dragged) < ids.indexOf(target) ? at + 1 : at;
}
