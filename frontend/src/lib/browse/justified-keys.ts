import { deleteSelection } from './grid-actions';
import { arrowTarget } from './grid-keys';
import type { JustifiedPages } from './justified-pages.svelte';
import { openViewer, selection } from './state';

export interface KeyStyle {
  /** Up and Down at the first or last row stay there instead of doing nothing. */
  clampRows: boolean;
  /** An arrow move scrolls just far enough to show the newly selected row. */
  followSelection: boolean;
  /** An anchor that is no longer listed counts as none (the first asset is taken). */
  forgetUnlistedAnchor: boolean;
}

function showRow(grid: JustifiedPages, id: string): void {
  const box = grid.layout.placed.get(id);
  if (!box) return;
  if (box.y < grid.scrollTop) grid.scrollTo(box.y);
  else if (box.y + box.height > grid.scrollTop + grid.viewportHeight) grid.scrollTo(box.y + box.height - grid.viewportHeight);
}

/** The keys of a justified grid; true when the key was one of them (its default is then prevented). */
export function justifiedGridKey(event: KeyboardEvent, grid: JustifiedPages, style: KeyStyle): boolean {
  const key = event.key;
  const ids = grid.ids;
  if (key === 'ArrowLeft' || key === 'ArrowRight' || key === 'ArrowUp' || key === 'ArrowDown') {
    const listed = selection.anchor !== null && grid.byId.has(selection.anchor);
    const anchor = style.forgetUnlistedAnchor && !listed ? null : selection.anchor;
    const { placed, rowIds } = grid.layout;
    const target = arrowTarget(key, anchor, ids, placed, rowIds, style.clampRows);
    if (target !== null) {
      selection.select(target, 'none', ids);
      if (style.followSelection) showRow(grid, target);
    }
  } else if (key === 'Home' || key === 'End') {
    const id = key === 'Home' ? ids[0] : ids.at(-1);
    if (id) selection.select(id, 'none', ids);
    grid.scrollTo(key === 'Home' ? 0 : grid.layout.totalHeight);
  } else if (key === 'PageUp' || key === 'PageDown') {
    grid.scrollTo(Math.max(0, grid.scrollTop + (key === 'PageDown' ? grid.viewportHeight : -grid.viewportHeight)));
  } else if (key === 'Enter' || key === ' ') {
    if (selection.anchor) openViewer(selection.anchor, ids);
  } else if (key === 'Delete' || key === 'Backspace') {
    void deleteSelection({});
  } else if (key === 'Escape') {
    if (selection.size === 0) return false;
    selection.clear();
  } else {
    return false;
  }
  return true;
}
