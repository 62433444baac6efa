import * as assets from '$lib/commands/assets';
import type { AssetView, ThumbRecord } from '$lib/commands/assets';
import { neighboursOf, type Neighbours } from './neighbours';
import { largestThumb } from './preload-size';
import { clamp, fit, panned, toggled, wheelDelta, wheelFactor, zoomAbout, ZOOM_RESET, type Size, type ZoomState } from './zoom';

export interface ViewerCommands {
  view(id: string): Promise<AssetView | null>;
  thumbs(id: string): Promise<ThumbRecord[]>;
  setFavorite(id: string, favorite: boolean): Promise<unknown>;
  softDelete(ids: string[]): Promise<unknown>;
}

/** What the grids learn of the viewer's changes (wired to the shared asset-changes store). */
export interface ViewerChanges {
  favoriteChanged(id: string, favorite: boolean): void;
  softDeleted(ids: string[]): void;
}

const programCommands: ViewerCommands = {
  view: assets.assetView,
  thumbs: assets.thumbsOf,
  setFavorite: assets.setFavorite,
  softDelete: assets.softDelete
};

const EMPTY: Size = { width: 0, height: 0 };

/** The one viewer of the interface: which asset shows, in which order, and how it is placed. */
export class ViewerStore {
  openId = $state<string | null>(null);
  view = $state.raw<AssetView | null>(null);
  ordered = $state.raw<string[]>([]);
  zoom = $state.raw<ZoomState>(ZOOM_RESET);
  viewport = $state.raw<Size>(EMPTY);
  imageNatural = $state.raw<Size>(EMPTY);
  /** The shown asset's largest thumbnail, the stand-in while its original loads. */
  thumb = $state.raw<ThumbRecord | null>(null);
  // The user zoomed or panned this photo: the picture arriving later keeps that place instead of
  // being fitted anew (a double-click on the stand-in asks for the photo's actual size).
  #placedByUser = false;

  readonly isOpen = $derived(this.openId !== null);
  readonly neighbors: Neighbours = $derived(neighboursOf(this.ordered, this.openId));

  readonly #commands: ViewerCommands;
  changes: ViewerChanges = { favoriteChanged() {}, softDeleted() {} };
  /** A record already at hand (a preloaded neighbour's), shown until the fresh one arrives. */
  known: (id: string) => AssetView | undefined = () => undefined;

  constructor(commands: ViewerCommands = programCommands) {
    this.#commands = commands;
  }

  /** The size every zoom step works with: the loaded image, else the record, else 1 × 1. */
  imageSize(): Size {
    if (this.imageNatural.width > 0 && this.imageNatural.height > 0) return this.imageNatural;
    if (this.view) return { width: this.view.width || 1, height: this.view.height || 1 };
    return { width: 1, height: 1 };
  }

  #stageKnown(): boolean {
    return this.viewport.width > 0 && this.viewport.height > 0;
  }

  #refit(): void {
    this.#placedByUser = false;
    const image = this.imageSize();
    if (this.#stageKnown() && (image.width > 1 || image.height > 1)) this.zoom = fit(this.viewport, image);
  }

  open(id: string, ordered: readonly string[]): void {
    this.openId = id;
    this.ordered = [...ordered];
    this.view = null;
    this.thumb = null;
    this.imageNatural = EMPTY;
    this.zoom = ZOOM_RESET;
    this.#placedByUser = false;
    const known = this.known(id);
    if (known) this.#show(known);
    // The thumbnail is asked beside the record, so that it stands in from the first answer on.
    this.#commands.thumbs(id).then(
      (thumbs) => {
        if (this.openId === id) this.thumb = largestThumb(thumbs);
      },
      () => {}
    );
    this.#commands.view(id).then(
      (record) => {
        if (this.openId === id && record) this.#show(record);
      },
      (error) => console.error('[viewer] library_asset_view failed', id, error)
    );
  }

  #show(record: AssetView): void {
    const first = this.view === null;
    this.view = record;
    if (first && this.#stageKnown() && (record.width ?? 0) > 1 && (record.height ?? 0) > 1) {
      this.zoom = fit(this.viewport, this.imageSize());
    }
  }

  close(): void {
    this.openId = null;
    this.view = null;
    this.thumb = null;
    this.ordered = [];
    this.imageNatural = EMPTY;
    this.zoom = ZOOM_RESET;
  }

  navigate(direction: number): void {
    const target = direction === -1 ? this.neighbors.prev : this.neighbors.next;
    if (target !== undefined) this.open(target, this.ordered);
  }

  /** Home and End: the first or the last asset of the list; nothing when it is shown already. */
  navigateToEnd(last: boolean): void {
    const target = last ? this.ordered.at(-1) : this.ordered[0];
    if (target !== undefined && target !== this.openId) this.open(target, this.ordered);
  }

  setViewport(width: number, height: number): void {
    this.viewport = { width, height };
    this.#refit();
  }

  setImageNatural(width: number, height: number): void {
    const before = this.imageSize();
    this.imageNatural = { width, height };
    if (!this.#stageKnown()) return;
    if (!this.#placedByUser) {
      this.#refit();
      return;
    }
    // The same place on the photo, held at the same size on the screen, for a picture whose
    // pixels differ in number from the size the zoom was worked out with.
    const ratio = before.width > 0 ? before.width / width : 1;
    this.zoom = clamp(this.viewport, this.imageSize(), { ...this.zoom, scale: this.zoom.scale * ratio });
  }

  /**
   * The photo has no more pixels than the picture that came (a RAW's camera preview standing in
   * for its image data): the zoom works on that picture's own size from now on, and a zoom past
   * its pixels comes back to them, about the same point of the photo.
   */
  holdsOnly(width: number, height: number): void {
    const before = this.imageSize();
    this.imageNatural = { width, height };
    if (!this.#stageKnown()) return;
    const ratio = before.width > 0 ? before.width / width : 1;
    const scale = Math.min(this.zoom.scale * ratio, 1);
    const centre = { x: this.viewport.width / 2, y: this.viewport.height / 2 };
    const at = { x: (centre.x - this.zoom.offsetX) / this.zoom.scale / ratio, y: (centre.y - this.zoom.offsetY) / this.zoom.scale / ratio };
    this.zoom = clamp(this.viewport, this.imageSize(), { scale, offsetX: centre.x - at.x * scale, offsetY: centre.y - at.y * scale });
  }

  #place(zoom: ZoomState): void {
    this.zoom = zoom;
    this.#placedByUser = true;
  }

  applyZoomWheel(delta: number, px: number, py: number): void {
    if (!this.view) return;
    this.#place(zoomAbout(this.viewport, this.imageSize(), this.zoom, wheelFactor(delta), px, py));
  }

  /** A wheel event's delta, brought to pixels and limited, about the pointer. */
  applyWheelEvent(deltaY: number, deltaMode: number, px: number, py: number): void {
    this.applyZoomWheel(wheelDelta(deltaY, deltaMode), px, py);
  }

  /** The keyboard zoom: e (or 1/e) about the stage centre. */
  zoomStep(zoomIn: boolean): void {
    this.applyZoomWheel(zoomIn ? -100 : 100, this.viewport.width / 2, this.viewport.height / 2);
  }

  applyZoomPan(dx: number, dy: number): void {
    if (!this.view) return;
    this.#place(panned(this.viewport, this.imageSize(), this.zoom, dx, dy));
  }

  toggleZoom(): void {
    if (!this.view) return;
    this.#place(clamp(this.viewport, this.imageSize(), toggled(this.viewport, this.imageSize(), this.zoom)));
  }

  reset(): void {
    if (!this.view) return;
    this.#placedByUser = false;
    this.zoom = fit(this.viewport, this.imageSize());
  }

  async setFavorite(favorite: boolean): Promise<void> {
    const id = this.openId;
    if (id === null) return;
    try {
      await this.#commands.setFavorite(id, favorite);
    } catch (error) {
      console.error('[viewer] favourite change failed', id, error);
      return;
    }
    if (this.openId === id && this.view) this.view = { ...this.view, favorite };
    this.changes.favoriteChanged(id, favorite);
  }

  /** Moves the shown asset to the trash and shows its next neighbour, else the previous one. */
  async softDelete(): Promise<{ deleted: string; next: string | null } | null> {
    const id = this.openId;
    if (id === null) return null;
    try {
      await this.#commands.softDelete([id]);
    } catch (error) {
      console.error('[viewer] deletion failed', id, error);
      return null;
    }
    this.changes.softDeleted([id]);
    const { prev, next } = neighboursOf(this.ordered, id);
    const remaining = this.ordered.filter((other) => other !== id);
    const target = next ?? prev ?? null;
    if (this.openId !== id) {
      this.ordered = remaining;
      return { deleted: id, next: this.openId };
    }
    if (target === null) this.close();
    else this.open(target, remaining);
    return { deleted: id, next: target };
  }
}
