import { readText, writeText } from '$lib/storage/local-store';

export const BROWSE_MODES = ['all', 'days', 'months', 'years'] as const;
export type BrowseMode = (typeof BROWSE_MODES)[number];

const MODE_KEY = 'quillory:grid-mode';

export function readBrowseMode(stored: string | null): BrowseMode {
  return (BROWSE_MODES as readonly (string | null)[]).includes(stored) ? (stored as BrowseMode) : 'all';
}

/** The class the document carries while a transition runs: only then do the header and the grid take their transition names. */
export const VIEW_TRANSITION_CLASS = 'view-transitioning';

/**
 * A change of what the page shows, cross-faded where the browser can and the user allows motion.
 * An element with a transition name is a stacking context of its own, which would paint the grid
 * over the header's popovers; so the names are given only for the transition's length.
 */
export function withViewTransition(change: () => void): void {
  const reduced = typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
  const doc =
    typeof document === 'undefined'
      ? null
      : (document as Document & { startViewTransition?: (f: () => void) => { finished: Promise<unknown> } });
  if (!doc?.startViewTransition || reduced) {
    change();
    return;
  }
  const root = doc.documentElement;
  root.classList.add(VIEW_TRANSITION_CLASS);
  const transition = doc.startViewTransition(change);
  void transition.finished.catch(() => {}).finally(() => root.classList.remove(VIEW_TRANSITION_CLASS));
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
