import { readJson, writeJson } from '$lib/storage/local-store';

export const MAIN_VIEWS = [
  'library',
  'favorites',
  'recently-deleted',
  'people',
  'albums',
  'album',
  'map',
  'recents',
  'memories',
  'media-type',
  'settings'
] as const;

export type MainView = (typeof MAIN_VIEWS)[number];

export const MEDIA_TYPES = [
  'videos',
  'selfies',
  'portrait',
  'panoramas',
  'time_lapse',
  'slo_mo',
  'screenshots',
  'screen_recordings'
] as const;

export type MediaTypeKey = (typeof MEDIA_TYPES)[number];

const MAIN_VIEW_KEY = 'quillory:main-view';

interface Place {
  view: MainView;
  albumId: string | null;
  mediaType: MediaTypeKey | null;
}

const LIBRARY: Place = { view: 'library', albumId: null, mediaType: null };

/** The stored place, or the library when it is missing, damaged or names settings. */
export function restorePlace(stored: unknown): Place {
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return LIBRARY;
  const { view, albumId, mediaType } = stored as Record<string, unknown>;
  if (!(MAIN_VIEWS as readonly unknown[]).includes(view) || view === 'settings') return LIBRARY;
  if (view === 'album') return typeof albumId === 'string' ? { ...LIBRARY, view, albumId } : LIBRARY;
  if (view === 'media-type') {
    return (MEDIA_TYPES as readonly unknown[]).includes(mediaType)
      ? { ...LIBRARY, view, mediaType: mediaType as MediaTypeKey }
      : LIBRARY;
  }
  return { ...LIBRARY, view: view as MainView };
}

/** Which view of the main screen shows; every change but settings is remembered. */
export class NavigationStore {
  view = $state<MainView>('library');
  currentAlbumId = $state<string | null>(null);
  currentMediaType = $state<MediaTypeKey | null>(null);
  settingsSection = $state<string | null>(null);

  readonly #onChange: () => void;

  /** `onChange` runs on every change (the library views clear their selection on it). */
  constructor(onChange: () => void = () => {}) {
    this.#onChange = onChange;
    const place = restorePlace(readJson(MAIN_VIEW_KEY));
    this.view = place.view;
    this.currentAlbumId = place.albumId;
    this.currentMediaType = place.mediaType;
  }

  set(view: MainView, detail: string | null = null): void {
    this.view = view;
    this.currentAlbumId = view === 'album' ? detail : null;
    this.currentMediaType = view === 'media-type' ? (detail as MediaTypeKey | null) : null;
    this.settingsSection = view === 'settings' ? detail : null;
    this.#onChange();
    if (view !== 'settings') {
      writeJson(MAIN_VIEW_KEY, { view, albumId: this.currentAlbumId, mediaType: this.currentMediaType });
    }
  }

  showLibrary = () => this.set('library');
  showFavorites = () => this.set('favorites');
  showRecentlyDeleted = () => this.set('recently-deleted');
  showPeople = () => this.set('people');
  showAlbums = () => this.set('albums');
  showAlbum = (albumId: string) => this.set('album', albumId);
  showMap = () => this.set('map');
  showRecents = () => this.set('recents');
  showMemories = () => this.set('memories');
  showMediaType = (mediaType: MediaTypeKey) => this.set('media-type', mediaType);
  showSettings = (section: string | null = null) => this.set('settings', section);
}
