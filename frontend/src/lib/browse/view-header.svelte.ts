import type { Snippet } from 'svelte';

export interface HeaderContent {
  title: string;
  status?: string;
  leading?: Snippet;
  center?: Snippet;
  actions?: Snippet;
}

/** What the header shows: the date range in view, or what the current view says about itself. */
export class ViewHeaderStore {
  dateRange = $state<string | null>(null);
  view = $state.raw<HeaderContent | null>(null);

  setDateRange(text: string | null): void {
    if (this.dateRange !== text) this.dateRange = text;
  }

  publishView(content: HeaderContent): void {
    this.view = content;
  }

  clearView(): void {
    this.view = null;
  }
}
