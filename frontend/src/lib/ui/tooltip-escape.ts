// A tooltip is a layer that the pointer opens, and the layers' Escape handling takes the key from
// whatever lies below the topmost one: a hovered button's tooltip would take the Escape meant for
// the viewer, which the user then presses twice. The tooltips mark the Escapes they see while
// open, so that the viewer can tell those from the ones a menu or dialog above it has taken.
const seenByOpenTooltip = new WeakSet<Event>();

export function markTooltipEscape(event: KeyboardEvent): void {
  if (event.key === 'Escape') seenByOpenTooltip.add(event);
}

/** Whether the key was held back only by an open tooltip, which goes with what it stands on. */
export function escapeTakenByTooltip(event: KeyboardEvent): boolean {
  return seenByOpenTooltip.has(event);
}
