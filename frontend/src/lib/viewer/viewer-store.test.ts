import { describe, expect, it, vi } from 'vitest';

import type { AssetView } from '$lib/commands/assets';
import { ViewerStore, type ViewerCommands } from './viewer-store.svelte';

function record(id: string, width = 4000, height = 3000): AssetView {
  return {
    id,
    kind: 'photo',
    original_path: `/lib/${id}.jpg`,
    filename: `${id}.jpg`,
    mime_type: 'image/jpeg',
    size_bytes: 1,
    width,
    height,
    duration_ms: null,
    capture_time_unix_ms: null,
    orientation: 1,
    favorite: false,
    latitude: null,
    longitude: null,
    place: null,
    has_thumbs: true,
    missing_since_unix_ms: null,
    exif: {}
  };
}

function commands(overrides: Partial<ViewerCommands> = {}): ViewerCommands {
  return {
    view: async (id) => record(id),
    thumbs: async () => [],
    setFavorite: async () => null,
    softDelete: async () => null,
    ...overrides
  };
}

const settle = () => new Promise((done) => setTimeout(done, 0));

describe('viewer store', () => {
  it('fits the record once it arrives and drops an answer for an asset already left', async () => {
    let answerA: (view: AssetView) => void = () => {};
    const store = new ViewerStore(
      commands({
        view: (id) => (id === 'a' ? new Promise((done) => (answerA = done)) : Promise.resolve(record(id, 800, 600)))
      })
    );
    store.setViewport(1000, 800);
    store.open('a', ['a', 'b']);
    store.navigate(1);
    await settle();
    answerA(record('a'));
    await settle();
    expect(store.view?.id).toBe('b');
    expect(store.zoom).toEqual({ scale: 1, offsetX: 100, offsetY: 100 });
  });

  it('shows a record at hand at once, the largest thumbnail beside it, and keeps the zoom when the fresh record arrives', async () => {
    let fresh: (view: AssetView) => void = () => {};
    const store = new ViewerStore(
      commands({
        view: () => new Promise((done) => (fresh = done)),
        thumbs: async (id) => (id === 'b' ? [{ size: 256, path: '/t/256', width: 256, height: 192 }, { size: 512, path: '/t/512', width: 512, height: 384 }] : [])
      })
    );
    store.setViewport(1000, 800);
    store.known = (id) => (id === 'b' ? record('b') : undefined);
    store.open('b', ['a', 'b']);
    expect([store.view?.id, store.zoom.scale]).toEqual(['b', 0.25]);
    store.zoomStep(true);
    const zoomed = store.zoom;
    await settle();
    expect(store.thumb?.path).toBe('/t/512');
    fresh({ ...record('b'), favorite: true });
    await settle();
    expect([store.view?.favorite, store.zoom]).toEqual([true, zoomed]);
    store.navigate(-1);
    expect([store.view, store.thumb]).toEqual([null, null]);
  });

  it('moves on after a deletion: next, else previous, else closes', async () => {
    const store = new ViewerStore(commands());
    store.open('c', ['a', 'b', 'c']);
    expect((await store.softDelete())?.next).toBe('b');
    expect(store.ordered).toEqual(['a', 'b']);
    store.open('a', ['a', 'b']);
    expect((await store.softDelete())?.next).toBe('b');
    expect(await store.softDelete()).toEqual({ deleted: 'b', next: null });
    expect(store.isOpen).toBe(false);
  });

  it('keeps the view when a favourite change or a deletion fails', async () => {
    const store = new ViewerStore(
      commands({ setFavorite: () => Promise.reject('no'), softDelete: () => Promise.reject('no') })
    );
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    store.open('a', ['a', 'b']);
    await settle();
    await store.setFavorite(true);
    expect(store.view?.favorite).toBe(false);
    expect(await store.softDelete()).toBeNull();
    expect(store.openId).toBe('a');
    errors.mockRestore();
  });

  it('ignores zoom until the record is shown, and disables edges at the ends', async () => {
    const store = new ViewerStore(commands({ view: () => Promise.reject('gone') }));
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    store.setViewport(1000, 800);
    store.open('only', ['only']);
    await settle();
    store.zoomStep(true);
    expect(store.zoom.scale).toBe(1);
    expect(store.neighbors).toEqual({});
    expect(errors).toHaveBeenCalledWith('[viewer] library_asset_view failed', 'only', 'gone');
    errors.mockRestore();
  });

  it('keeps a zoom asked for before the picture arrived, and fits a picture no one zoomed', async () => {
    const store = new ViewerStore(commands());
    store.setViewport(1000, 800);
    store.open('a', ['a']);
    await settle();
    store.toggleZoom();
    expect(store.zoom.scale).toBe(1);
    // The picture arrives at the photo's own size: the actual-size zoom stays.
    store.setImageNatural(4000, 3000);
    expect(store.zoom).toEqual({ scale: 1, offsetX: -1500, offsetY: -1100 });
    // A picture of half the photo's pixels is shown at twice the scale, the same on screen.
    store.setImageNatural(2000, 1500);
    expect(store.zoom.scale).toBe(2);

    store.open('b', ['b']);
    await settle();
    store.setImageNatural(4000, 3000);
    expect(store.zoom.scale).toBe(0.25);
  });

  it('zooms on the picture’s own size once it shows that the photo holds no more, about the same point', async () => {
    const store = new ViewerStore(commands({ view: async (id) => record(id, 3408, 2272) }));
    store.setViewport(1000, 800);
    store.open('cr3', ['cr3']);
    await settle();
    store.setImageNatural(3408, 2272);
    store.toggleZoom();
    expect(store.zoom.scale).toBe(1);
    const centre = (zoom: typeof store.zoom, width: number) => (500 - zoom.offsetX) / zoom.scale / width;
    const before = centre(store.zoom, 3408);
    // The camera's 1620-pixel preview is all there is: 1:1 is its own pixels.
    store.holdsOnly(1620, 1080);
    expect(store.zoom.scale).toBe(1);
    expect(centre(store.zoom, 1620)).toBeCloseTo(before, 3);
    store.toggleZoom();
    expect(store.zoom.scale).toBeCloseTo(1000 / 1620, 6);
  });
});
