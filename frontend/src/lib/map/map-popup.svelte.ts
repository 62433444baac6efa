import type { ThumbRecord } from '$lib/ipc/command-records';

export interface PopupCommands {
  thumbs(assetId: string): Promise<Record<string, ThumbRecord[]>>;
  openViewer(id: string, ordered: readonly string[]): void;
}

export type LngLat = [number, number];

const CLOSE_DELAY_MS = 150;

/** The preview of the photos at one place of the map: hovered (a preview) or clicked (pinned). */
export class MapPopupState {
  ids = $state.raw<string[]>([]);
  index = $state(0);
  anchor = $state.raw<LngLat | null>(null);
  pinned = $state(false);
  thumbsById = $state.raw<Record<string, ThumbRecord[]>>({});

  readonly #commands: PopupCommands;
  readonly #inFlight = new Set<string>();
  #closeTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(commands: PopupCommands) {
    this.#commands = commands;
  }

  get open(): boolean {
    return this.ids.length > 0;
  }
  get currentId(): string | null {
    return this.ids[this.index] ?? null;
  }
  get count(): number {
    return this.ids.length;
  }
  get currentThumbs(): ThumbRecord[] {
    const id = this.currentId;
    return id === null ? [] : (this.thumbsById[id] ?? []);
  }

  openPreview(ids: readonly string[], anchor: LngLat): void {
    this.#show(ids, anchor, false);
  }

  openPinned(ids: readonly string[], anchor: LngLat): void {
    this.#show(ids, anchor, true);
  }

  pin(): void {
    this.pinned = true;
    this.cancelScheduledClose();
  }

  close(): void {
    this.cancelScheduledClose();
    this.ids = [];
    this.index = 0;
    this.anchor = null;
    this.pinned = false;
  }

  scheduleClose(): void {
    if (this.pinned) return;
    this.cancelScheduledClose();
    this.#closeTimer = setTimeout(() => {
      this.#closeTimer = null;
      this.close();
    }, CLOSE_DELAY_MS);
  }

  cancelScheduledClose(): void {
    if (this.#closeTimer !== null) clearTimeout(this.#closeTimer);
    this.#closeTimer = null;
  }

  next(): void {
    this.#move(1);
  }

  prev(): void {
    this.#move(-1);
  }

  openViewer(): void {
    const id = this.currentId;
    if (id !== null) this.#commands.openViewer(id, this.ids);
  }

  /** Whether the key was used. */
  handleKey(key: string): boolean {
    if (this.ids.length === 0) return false;
    if (key === 'Escape') {
      this.close();
      return true;
    }
    if (!this.pinned) return false;
    if (key === 'ArrowLeft') this.prev();
    else if (key === 'ArrowRight') this.next();
    else if (key === 'Enter') this.openViewer();
    else return false;
    return true;
  }

  #show(ids: readonly string[], anchor: LngLat, pinned: boolean): void {
    this.cancelScheduledClose();
    this.ids = [...ids];
    this.index = 0;
    this.anchor = anchor;
    this.pinned = pinned;
    void this.#loadThumbs(this.currentId);
  }

  #move(step: number): void {
    const target = this.index + step;
    if (target < 0 || target >= this.ids.length) return;
    this.index = target;
    void this.#loadThumbs(this.currentId);
  }

  async #loadThumbs(id: string | null): Promise<void> {
    if (id === null || id in this.thumbsById || this.#inFlight.has(id)) return;
    this.#inFlight.add(id);
    try {
      const reply = await this.#commands.thumbs(id);
      this.thumbsById = { ...this.thumbsById, ...reply };
    } catch (error) {
      console.error('[map-popup] library_asset_thumbs failed', id, error);
    } finally {
      this.#inFlight.delete(id);
    }
  }
}
