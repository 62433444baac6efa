import { readText, writeText } from '$lib/storage/local-store';

export const BROWSE_MODES = ['all', 'days', 'months', 'years'] as const;
export type BrowseMode = (typeof BROWSE_MODES)[number];

const MODE_KEY = 'quillory:grid-mode';

export function readBrowseMode(stored: string | null): BrowseMode {
  return (BROWSE_MODES as readonly (string | null)[]).includes(stored) ? (stored as BrowseMode) : 'all';
}

/** A change of what the page shows, cross-faded where the browser can and the user allows motion. */
export function withViewTransition(change: () => void): void {
  const reduced = typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
  const doc = typeof document === 'undefined' ? null : (document as Document & { startViewTransition?: (f: () => void) => unknown });
  if (doc?.startViewTransition && !reduced) doc.startViewTransition(change);
  else change();
}

/** All photos, or the timeline by day, month or year. */
export class BrowseModeStore {
  readonly options = BROWSE_MODES;
  mode = $state<BrowseMode>(readBrowseMode(readText(MODE_KEY)));
  focusKey = $state<string | null>(null);

  setMode(mode: BrowseMode): void {
    this.focusKey = null;
    this.#change(mode);
  }

  drillInto(mode: BrowseMode, focusKey: string): void {
    this.focusKey = focusKey;
    this.#change(mode);
  }

  clearFocusKey(): void {
    this.focusKey = null;
  }

  #change(mode: BrowseMode): void {
    if (mode === this.mode) return;
    withViewTransition(() => {
      this.mode = mode;
    });
    writeText(MODE_KEY, mode);
  }
}

export const GRANULARITY_OF_MODE = { days: 'day', months: 'month', years: 'year' } as const;
