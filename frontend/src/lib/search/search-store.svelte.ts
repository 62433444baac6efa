import { errorText, invoke } from '$lib/ipc';
import type { LibraryTag, SearchResults } from '$lib/ipc/command-records';
import { clampIndex } from '$lib/ui/list-index';
import { movedTheme, orderTags, tagMatches, themeCatalog, type Theme } from './search-logic';

export interface SearchCommands {
  query(text: string): Promise<SearchResults>;
  tagResults(labels: string[]): Promise<SearchResults>;
  libraryTags(locale: string, selected: string[]): Promise<LibraryTag[]>;
}

const programCommands: SearchCommands = {
  query: (query) => invoke('albums_search_query', { query }),
  tagResults: (labels) => invoke('albums_search_tags', { labels }),
  libraryTags: (locale, selected) => invoke('tags_library_list', { locale, selected })
};

export const SEARCH_DEBOUNCE_MS = 180;
const BROWSE_ABOVE = 6;

export function emptyResults(): SearchResults {
  return { photos: { rows: [], next_cursor: null, thumbs: {} }, people: [], places: [], albums: [], files: {} };
}

export type SearchItem =
  | { kind: 'person'; id: string; name: string; count: number }
  | { kind: 'place'; place: string; count: number }
  | { kind: 'album'; id: string; name: string; smart: boolean; count: number }
  | { kind: 'tag'; tag: LibraryTag }
  | { kind: 'photo'; id: string };

/** The search overlay's state: the text search, the chosen tags and the highlighted item. */
export class SearchStore {
  open = $state(false);
  query = $state('');
  results = $state.raw<SearchResults>(emptyResults());
  libraryTags = $state.raw<LibraryTag[]>([]);
  chosen = $state.raw<LibraryTag[]>([]);
  themes = $state.raw<Theme[]>([]);
  theme = $state<string | null>(null);
  locale = $state('en');
  loading = $state(false);
  error = $state<string | null>(null);
  selectedIndex = $state(-1);
  requestSeq = 0;

  readonly #commands: SearchCommands;
  #pending: ReturnType<typeof setTimeout> | null = null;

  constructor(commands: SearchCommands = programCommands) {
    this.#commands = commands;
  }

  readonly available = $derived(this.libraryTags.filter((tag) => tag.count > 0 && !this.chosen.some((c) => c.id === tag.id)));
  readonly browsing = $derived(this.query.trim() === '' && this.available.length > BROWSE_ABOVE);
  readonly themeCounts = $derived(
    this.themes.map((theme) => ({ ...theme, count: this.available.filter((tag) => tag.theme === theme.id).length }))
  );
  readonly currentTheme = $derived.by((): string | null => {
    const withTags = this.themeCounts.filter((theme) => theme.count > 0);
    if (this.theme !== null && withTags.some((theme) => theme.id === this.theme)) return this.theme;
    return withTags[0]?.id ?? null;
  });
  readonly tagHits = $derived(
    this.browsing
      ? this.available.filter((tag) => tag.theme === this.currentTheme)
      : this.available.filter((tag) => tagMatches(tag, this.query, this.locale))
  );
  readonly items = $derived.by((): SearchItem[] => [
    ...this.results.people.map((p) => ({ kind: 'person' as const, id: p.id, name: p.name, count: p.face_count })),
    ...this.results.places.map((p) => ({ kind: 'place' as const, place: p.place, count: p.asset_count })),
    ...this.results.albums.map((a) => ({
      kind: 'album' as const,
      id: a.id,
      name: a.name,
      smart: a.kind === 'smart',
      count: a.asset_count
    })),
    ...this.tagHits.map((tag) => ({ kind: 'tag' as const, tag })),
    ...this.results.photos.rows.map((row) => ({ kind: 'photo' as const, id: row.id }))
  ]);
  readonly chosenCount = $derived(this.chosen[0]?.count ?? 0);

  #cancelPending(): void {
    if (this.#pending !== null) clearTimeout(this.#pending);
    this.#pending = null;
  }

  openOverlay(): void {
    this.open = true;
  }

  closeOverlay(): void {
    this.open = false;
    this.#cancelPending();
    this.requestSeq++;
    this.query = '';
    this.results = emptyResults();
    this.selectedIndex = -1;
    this.error = null;
    this.chosen = [];
    this.theme = null;
    this.loading = false;
  }

  toggleOverlay(): void {
    if (this.open) this.closeOverlay();
    else this.openOverlay();
  }

  searchFor(text: string): void {
    this.openOverlay();
    this.setQuery(text);
  }

  setQuery(text: string): void {
    this.query = text;
    this.#cancelPending();
    if (this.chosen.length > 0) {
      this.selectedIndex = clampIndex(this.selectedIndex, this.items.length);
      return;
    }
    const trimmed = text.trim();
    if (trimmed === '') {
      this.requestSeq++;
      this.results = emptyResults();
      this.loading = false;
      this.selectedIndex = -1;
      return;
    }
    this.loading = true;
    this.#pending = setTimeout(() => void this.#search(trimmed), SEARCH_DEBOUNCE_MS);
  }

  async #search(text: string): Promise<void> {
    this.#pending = null;
    const seq = ++this.requestSeq;
    try {
      const answer = await this.#commands.query(text);
      if (seq !== this.requestSeq) return;
      this.results = answer;
      this.error = null;
      this.selectedIndex = clampIndex(this.selectedIndex, this.items.length);
    } catch (failure) {
      if (seq === this.requestSeq) this.error = errorText(failure);
    } finally {
      if (seq === this.requestSeq) this.loading = false;
    }
  }

  async loadLibraryTags(locale: string): Promise<void> {
    this.locale = locale;
    try {
      const tags = orderTags(await this.#commands.libraryTags(locale, this.chosen.map((tag) => tag.id)), locale);
      this.libraryTags = tags;
      if (this.chosen.length === 0) this.themes = themeCatalog(tags);
      this.chosen = this.chosen.map((tag) => tags.find((fresh) => fresh.id === tag.id) ?? tag);
    } catch {
      this.libraryTags = [];
    }
  }

  async #tagResults(): Promise<void> {
    const seq = ++this.requestSeq;
    try {
      const answer = this.chosen.length > 0 ? await this.#commands.tagResults(this.chosen.map((tag) => tag.id)) : null;
      if (seq !== this.requestSeq) return;
      this.results = answer ?? emptyResults();
      this.error = null;
    } catch (failure) {
      if (seq === this.requestSeq) this.error = errorText(failure);
    }
  }

  async #refreshTags(): Promise<void> {
    this.selectedIndex = 0;
    await Promise.all([this.loadLibraryTags(this.locale), this.#tagResults()]);
    this.selectedIndex = clampIndex(this.selectedIndex, this.items.length);
  }

  addTag(tag: LibraryTag): Promise<void> {
    if (this.chosen.some((c) => c.id === tag.id)) return Promise.resolve();
    this.#cancelPending();
    this.chosen = [...this.chosen, tag];
    this.query = '';
    this.loading = false;
    return this.#refreshTags();
  }

  removeTag(id: string): Promise<void> {
    this.chosen = this.chosen.filter((tag) => tag.id !== id);
    return this.#refreshTags();
  }

  removeLastTag(): Promise<void> {
    const last = this.chosen.at(-1);
    return last ? this.removeTag(last.id) : Promise.resolve();
  }

  moveTheme(step: number): void {
    const withTags = this.themeCounts.filter((theme) => theme.count > 0).map((theme) => theme.id);
    this.theme = movedTheme(withTags, this.currentTheme, step);
    this.selectedIndex = 0;
  }

  showTheme(id: string): void {
    this.theme = id;
    this.selectedIndex = 0;
  }

  selectIndex(i: number): void {
    this.selectedIndex = clampIndex(i, this.items.length);
  }

  clearError(): void {
    this.error = null;
  }
}
