import type { MessageValues } from '$lib/i18n/translator';
import type { AssetKind } from '$lib/ipc/command-records';
import { keyText } from '$lib/shortcuts/key-text';
import type { PlatformKind as Platform } from '$lib/shortcuts/platform';

export type MenuEntry =
  | { type: 'item'; action: string; label: string; shortcut?: string; destructive?: boolean; disabled?: boolean; albumId?: string }
  | { type: 'separator' }
  | { type: 'submenu'; label: string; entries: MenuEntry[] };

type Translate = (key: string, values?: MessageValues) => string;

export interface MenuContext {
  t: Translate;
  platform: Platform;
  /** Selected count, and for a single selection its kind and favourite flag. */
  count: number;
  kind: AssetKind | null;
  favorite: boolean;
  /** Manual albums to offer under "Add to Album", in the albums' order. */
  albums: { id: string; name: string }[];
}

const SEPARATOR: MenuEntry = { type: 'separator' };

const REVEAL_KEY: Record<Platform, string> = {
  mac: 'menu.revealInFinder',
  windows: 'menu.revealInExplorer',
  linux: 'menu.revealInFileManager'
};

export const REVEAL_FAILURE_KEY: Record<Platform, string> = {
  mac: 'toast.couldNotReveal',
  windows: 'toast.couldNotRevealExplorer',
  linux: 'toast.couldNotRevealFileManager'
};

function deleteShortcut(context: MenuContext): string {
  return keyText(['Delete'], context.platform === 'mac', context.t);
}

function item(action: string, label: string, extra: Partial<Extract<MenuEntry, { type: 'item' }>> = {}): MenuEntry {
  return { type: 'item', action, label, ...extra };
}

export function addToAlbumSubmenu(context: MenuContext): MenuEntry {
  const entries: MenuEntry[] =
    context.albums.length > 0
      ? context.albums.map((album) => item('add-to-album', album.name, { albumId: album.id }))
      : [item('no-albums', context.t('menu.noAlbums'), { disabled: true })];
  return { type: 'submenu', label: context.t('menu.addToAlbum'), entries };
}

/** The menu of the library grid, Recents, favourites, media types and memories. */
export function gridMenu(context: MenuContext): MenuEntry[] {
  const { t, count } = context;
  const single = count === 1;
  const photo = single && context.kind === 'photo';
  const entries: MenuEntry[] = [];
  if (single) entries.push(item('open', t('menu.open')));
  if (photo) entries.push(item('edit', t('menu.edit')));
  entries.push(SEPARATOR);
  entries.push(
    single && context.favorite
      ? item('favorite-remove', t('menu.removeFromFavorites'))
      : item('favorite-add', t('menu.addToFavorites'))
  );
  entries.push(addToAlbumSubmenu(context), SEPARATOR);
  if (single) entries.push(item('reveal', t(REVEAL_KEY[context.platform])));
  if (photo) entries.push(item('copy-image', t('menu.copyImage')));
  entries.push(item('export', t('menu.export')), SEPARATOR);
  entries.push(item('delete', t('menu.deletePhotos', { count }), { destructive: true, shortcut: deleteShortcut(context) }));
  return entries;
}

/** The menu of Recently Deleted. */
export function trashMenu(context: MenuContext): MenuEntry[] {
  const { t, count } = context;
  return [
    item('restore', t('menu.restorePhotos', { count })),
    SEPARATOR,
    item('purge', t('menu.deletePhotosPermanently', { count }), { destructive: true, shortcut: deleteShortcut(context) })
  ];
}

/** Whether a right-click opens a menu, and on which asset. */
export function rightClickDecision(event: { buttons: number; target: EventTarget | null }): { type: 'veto' } | { type: 'select'; assetId: string } {
  if ((event.buttons & 1) === 1) return { type: 'veto' };
  const tile = event.target instanceof Element ? event.target.closest('[data-asset-id]') : null;
  const assetId = tile?.getAttribute('data-asset-id');
  return assetId ? { type: 'select', assetId } : { type: 'veto' };
}
