import { readJson, readText, writeJson, writeText } from '$lib/storage/local-store';
import { MEDIA_TYPES, type MediaTypeKey } from '$lib/stores/navigation.svelte';

const COLLAPSED_KEY = 'quillory:sidebar-collapsed';
const NAV_ORDER_KEY = 'quillory:nav-order';
const MEDIA_ORDER_KEY = 'quillory:media-types-order';
const MEDIA_OPEN_KEY = 'quillory:media-types-open';

export const SIDEBAR_VIEWS = [
  'library',
  'favorites',
  'memories',
  'recents',
  'people',
  'albums',
  'map',
  'recently-deleted'
] as const;
export type SidebarView = (typeof SIDEBAR_VIEWS)[number];

/** The filter value each media type's view asks the smart-album query for. */
export const MEDIA_TYPE_FILTER: Record<MediaTypeKey, string> = {
  videos: 'video',
  selfies: 'selfie',
  portrait: 'portrait',
  panoramas: 'panorama',
  time_lapse: 'time_lapse',
  slo_mo: 'slo_mo',
  screenshots: 'screenshot',
  screen_recordings: 'screen_recording'
};

export function mediaTypeFilter(key: string): string {
  const value = (MEDIA_TYPE_FILTER as Record<string, string>)[key];
  if (value === undefined) throw new Error(`unknown media type key: ${key}`);
  return value;
}

/** The collapse state of the sidebar, mirrored into `--sidebar-w` for what lines up with it. */
export class SidebarStore {
  collapsed = $state(readText(COLLAPSED_KEY) === '1');
  width = $derived(this.collapsed ? 48 : 180);

  constructor() {
    this.#apply();
  }

  toggle = (): void => this.setCollapsed(!this.collapsed);

  setCollapsed(collapsed: boolean): void {
    this.collapsed = collapsed;
    writeText(COLLAPSED_KEY, collapsed ? '1' : '0');
    this.#apply();
  }

  #apply(): void {
    if (typeof document === 'undefined') return;
    document.documentElement.style.setProperty('--sidebar-w', `${this.collapsed ? 48 : 180}px`);
  }
}

/** The stored keys that are known, in their order, then the known ones missing, in default order. */
export function normaliseOrder<K extends string>(stored: unknown, known: readonly K[]): K[] | null {
  if (!Array.isArray(stored)) return null;
  const seen = new Set<K>();
  for (const entry of stored) {
    if (typeof entry === 'string' && (known as readonly string[]).includes(entry)) seen.add(entry as K);
  }
  return [...seen, ...known.filter((key) => !seen.has(key))];
}

export function moveEntry<K>(order: readonly K[], from: number, to: number): K[] {
  const target = Math.min(order.length - 1, Math.max(0, to));
  const next = [...order];
  if (from < 0 || from >= order.length || target === from) return next;
  const [moved] = next.splice(from, 1);
  next.splice(target, 0, moved);
  return next;
}

/** The user's order of the sidebar's views and media types. */
export class NavOrderStore {
  mainOrder = $state<SidebarView[]>(normaliseOrder(readJson(NAV_ORDER_KEY), SIDEBAR_VIEWS) ?? [...SIDEBAR_VIEWS]);
  mediaTypesOrder = $state<MediaTypeKey[] | null>(normaliseOrder(readJson(MEDIA_ORDER_KEY), MEDIA_TYPES));
  mediaTypesOpen = $state(readText(MEDIA_OPEN_KEY) === '1');

  moveMain(from: number, to: number): void {
    const next = moveEntry(this.mainOrder, from, to);
    this.mainOrder = next;
    writeJson(NAV_ORDER_KEY, next);
  }

  moveMediaType(from: number, to: number, shown: readonly MediaTypeKey[]): void {
    const next = normaliseOrder(moveEntry(shown, from, to), MEDIA_TYPES) ?? [...MEDIA_TYPES];
    this.mediaTypesOrder = next;
    writeJson(MEDIA_ORDER_KEY, next);
  }

  toggleMediaTypes(): void {
    this.mediaTypesOpen = !this.mediaTypesOpen;
    writeText(MEDIA_OPEN_KEY, this.mediaTypesOpen ? '1' : '0');
  }
}

/** The media types as shown: the user's order, or else sorted by their labels in the locale. */
export function shownMediaTypes(order: MediaTypeKey[] | null, label: (key: MediaTypeKey) => string, locale: string): MediaTypeKey[] {
  if (order) return order;
  const collator = new Intl.Collator(locale, { sensitivity: 'base' });
  return [...MEDIA_TYPES].sort((a, b) => collator.compare(label(a), label(b)));
}
