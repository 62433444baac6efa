export type Modifier = 'shift' | 'meta' | 'none';

export function modifierOf(event: { shiftKey: boolean; metaKey: boolean; ctrlKey: boolean }): Modifier {
  if (event.shiftKey) return 'shift';
  if (event.metaKey || event.ctrlKey) return 'meta';
  return 'none';
}

/** The one selection of assets the asset views share. */
export class SelectionStore {
  ids = $state.raw<ReadonlySet<string>>(new Set());
  anchor = $state<string | null>(null);
  size = $derived(this.ids.size);

  isSelected(id: string): boolean {
    return this.ids.has(id);
  }

  select(id: string, modifier: Modifier, ordered: readonly string[]): void {
    if (modifier === 'meta') {
      const next = new Set(this.ids);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      this.#set(next, id);
      return;
    }
    if (modifier === 'shift' && this.anchor !== null) {
      const from = ordered.indexOf(this.anchor);
      const to = ordered.indexOf(id);
      if (from >= 0 && to >= 0) {
        const [low, high] = from <= to ? [from, to] : [to, from];
        this.#set(new Set(ordered.slice(low, high + 1)), this.anchor);
        return;
      }
    }
    this.#set(new Set([id]), id);
  }

  rightClick(id: string): void {
    if (!this.ids.has(id)) this.#set(new Set([id]), id);
  }

  setMany(ids: readonly string[]): void {
    this.#set(new Set(ids), ids[0] ?? null);
  }

  keepOnly(present: ReadonlySet<string>): void {
    const kept = [...this.ids].filter((id) => present.has(id));
    if (kept.length === this.ids.size) return;
    const anchor = this.anchor !== null && present.has(this.anchor) ? this.anchor : (kept[0] ?? null);
    this.#set(new Set(kept), anchor);
  }

  clear(): void {
    if (this.ids.size === 0 && this.anchor === null) return;
    this.#set(new Set(), null);
  }

  /** The selected ids in the order they were added. */
  list(): string[] {
    return [...this.ids];
  }

  #set(ids: Set<string>, anchor: string | null): void {
    this.ids = ids;
    this.anchor = anchor;
  }
}

