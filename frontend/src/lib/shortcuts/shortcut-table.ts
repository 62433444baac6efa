export type Surface = 'global' | 'library' | 'recents' | 'recently-deleted' | 'viewer' | 'editor' | 'search';

export interface Shortcut {
  id: string;
  keys: string[];
  surface: Surface;
}

const rows: [string, string[]][] = [
  ['global.search', ['Mod', 'F']],
  ['global.toggle-sidebar', ['Mod', '\\']],
  ['global.import', ['Mod', 'I']],
  ['global.keyboard-map', ['?']],
  ['library.move-left', ['ArrowLeft']],
  ['library.move-right', ['ArrowRight']],
  ['library.move-up', ['ArrowUp']],
  ['library.move-down', ['ArrowDown']],
  ['library.jump-first', ['Home']],
  ['library.jump-last', ['End']],
  ['library.page-up', ['PageUp']],
  ['library.page-down', ['PageDown']],
  ['library.open-viewer-enter', ['Enter']],
  ['library.open-viewer-space', ['Space']],
  ['library.delete', ['Delete']],
  ['library.select-all', ['Mod', 'A']],
  ['library.clear-selection', ['Escape']],
  ['recents.move-left', ['ArrowLeft']],
  ['recents.move-right', ['ArrowRight']],
  ['recents.move-up', ['ArrowUp']],
  ['recents.move-down', ['ArrowDown']],
  ['recents.delete', ['Delete']],
  ['recents.select-all', ['Mod', 'A']],
  ['recents.clear-selection', ['Escape']],
  ['recently-deleted.delete', ['Delete']],
  ['recently-deleted.select-all', ['Mod', 'A']],
  ['recently-deleted.clear-selection', ['Escape']],
  ['viewer.close', ['Escape']],
  ['viewer.previous', ['ArrowLeft']],
  ['viewer.next', ['ArrowRight']],
  ['viewer.first', ['Home']],
  ['viewer.last', ['End']],
  ['viewer.toggle-info', ['I']],
  ['viewer.zoom-in', ['Mod', '+']],
  ['viewer.zoom-out', ['Mod', '-']],
  ['viewer.zoom-reset', ['Mod', '0']],
  ['viewer.select-all-text', ['Mod', 'A']],
  ['editor.close', ['Escape']],
  ['editor.zoom-in', ['Mod', '+']],
  ['editor.zoom-out', ['Mod', '-']],
  ['editor.zoom-reset', ['Mod', '0']],
  ['search.move-up', ['ArrowUp']],
  ['search.move-down', ['ArrowDown']],
  ['search.activate', ['Enter']],
  ['search.close', ['Escape']]
];

/** Every shortcut the screens implement, in the order the dialog lists them. */
export const SHORTCUT_TABLE: readonly Shortcut[] = rows.map(([id, keys]) => ({
  id,
  keys,
  surface: id.slice(0, id.indexOf('.')) as Surface
}));

/** The surfaces in the order they first occur, each with its shortcuts in table order. */
export function shortcutsBySurface(table: readonly Shortcut[] = SHORTCUT_TABLE): [Surface, Shortcut[]][] {
  const groups = new Map<Surface, Shortcut[]>();
  for (const shortcut of table) {
    const group = groups.get(shortcut.surface) ?? [];
    group.push(shortcut);
    groups.set(shortcut.surface, group);
  }
  return [...groups];
}

/** The catalogue key of a surface's heading: `recently-deleted` becomes `recentlyDeleted`. */
export function surfaceKey(surface: Surface): string {
  return `shortcuts.surface.${surface.replace(/-(\w)/g, (_, letter: string) => letter.toUpperCase())}`;
}
