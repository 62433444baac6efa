import { afterEach, describe, expect, it, vi } from 'vitest';

import { MAP_PREFIX, resourcePathOf, rewriteAddress, styleAddress } from './map-address';
import { clusterOf, fitPlan, keepPhotos, photoIdOf, photoLayers, plainStyle, popupPlacement, PHOTO_SOURCE } from './map-layers';
import { MapPopupState } from './map-popup.svelte';
import { mapProtocolHandler, MapResourceUnavailableError } from './map-protocol';

describe('map addresses', () => {
  const BASE = 'https://tiles.example';

  it('rewrites only the tile service and hands the resource path over decoded', () => {
    const glyphs = `${BASE}/fonts/Noto%20Sans%20Regular/0-255.pbf`;
    const rewritten = rewriteAddress(glyphs, BASE);
    expect(rewritten).toBe(`${MAP_PREFIX}fonts/Noto%20Sans%20Regular/0-255.pbf`);
    expect(resourcePathOf(rewritten)).toBe('fonts/Noto Sans Regular/0-255.pbf');
    expect(rewriteAddress('https://elsewhere.example/fonts/x', BASE)).toBe('https://elsewhere.example/fonts/x');
    expect(rewriteAddress(`${BASE}evil.example/x`, BASE)).toBe(`${BASE}evil.example/x`);
    expect(styleAddress('light')).toBe('quillory-map://styles/positron');
    expect(styleAddress('dark')).toBe('quillory-map://styles/dark');
  });
});

describe('map protocol handler', () => {
  const bytes = (text: string) => new TextEncoder().encode(text);

  it('parses JSON documents, passes tiles on as bytes and asks with the decoded path', async () => {
    const asked: string[] = [];
    const handler = mapProtocolHandler(async (path) => {
      asked.push(path);
      return path.startsWith('styles/') ? bytes('{"version":8}') : bytes('tile');
    });
    expect(await handler({ url: 'quillory-map://styles/dark', type: 'json' })).toEqual({ data: { version: 8 } });
    const tile = await handler({ url: 'quillory-map://planet/v1/1/2/3', type: 'arrayBuffer' });
    expect(new TextDecoder().decode(tile.data as ArrayBuffer)).toBe('tile');
    await handler({ url: 'quillory-map://fonts/A%20B/0-255.pbf', type: 'arrayBuffer' });
    expect(asked).toEqual(['styles/dark', 'planet/v1/1/2/3', 'fonts/A B/0-255.pbf']);
  });

  it.each([
    [{ code: 'unavailable', message: 'map resource styles/dark is not available offline' }, MapResourceUnavailableError, 'map resource styles/dark is not available offline'],
    ['{"code":"unavailable","message":"map resource styles/dark is not available offline"}', MapResourceUnavailableError, 'map resource styles/dark is not available offline'],
    [{ code: 'storage', message: 'map storage: disk I/O error' }, Error, 'map storage: disk I/O error'],
    ['the connection to the Quillory program was lost', Error, 'the connection to the Quillory program was lost']
  ])('turns the rejection %o into its error', async (rejection, kind, message) => {
    const handler = mapProtocolHandler(() => Promise.reject(rejection));
    const failure = await handler({ url: 'quillory-map://styles/dark', type: 'json' }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(kind);
    expect((failure as Error).message).toBe(message);
    if (failure instanceof MapResourceUnavailableError) expect(failure.path).toBe('styles/dark');
  });

  it('keeps the reason of a refused answer', async () => {
    const refused = 'the tile service redirected to file:///etc/passwd, which is refused: only http and https are followed';
    const handler = mapProtocolHandler(() =>
      Promise.reject({ code: 'unavailable', message: `map resource styles/dark is not available offline: ${refused}` })
    );
    const failure = await handler({ url: 'quillory-map://styles/dark', type: 'json' }).catch((e: unknown) => e);
    expect((failure as MapResourceUnavailableError).reason).toBe(refused);
  });
});

describe('framing and placing', () => {
  const at = (longitude: number, latitude: number, id = 'a') => ({ asset_id: id, latitude, longitude });

  it('frames no photo, jumps to one, fits several with a margin', () => {
    expect(fitPlan([])).toEqual({ kind: 'none' });
    expect(fitPlan([at(2, 48)])).toEqual({ kind: 'jump', center: [2, 48], zoom: 8 });
    expect(fitPlan([at(2, 48), at(-74, 40.7), at(139, 35)])).toEqual({
      kind: 'bounds',
      bounds: [[-74, 35], [139, 48]],
      padding: 64,
      maxZoom: 12
    });
  });

  it.each([
    ['middle', { x: 500, y: 400 }, { left: 340, top: 86, placement: 'above' }],
    ['near the top edge', { x: 500, y: 100 }, { left: 340, top: 114, placement: 'below' }],
    ['near the right edge', { x: 990, y: 400 }, { left: 672, top: 86, placement: 'above' }],
    ['near the left edge', { x: 20, y: 400 }, { left: 8, top: 86, placement: 'above' }],
    ['on the far corner', { x: 1000, y: 800 }, { left: 672, top: 486, placement: 'above' }]
  ])('places the popup %s', (_, point, placement) => {
    expect(popupPlacement(point, { width: 1000, height: 800 })).toEqual(placement);
  });

  it('draws no popup for an anchor outside the map', () => {
    expect(popupPlacement({ x: -1, y: 10 }, { width: 1000, height: 800 })).toBeNull();
    expect(popupPlacement({ x: 10, y: 801 }, { width: 1000, height: 800 })).toBeNull();
  });

  it('reads clusters and photos only from well-formed features', () => {
    expect(clusterOf({ cluster_id: 7, point_count: 30 })).toEqual({ clusterId: 7, pointCount: 30 });
    expect(clusterOf({ cluster_id: '7', point_count: 30 })).toBeNull();
    expect(clusterOf(null)).toBeNull();
    expect(photoIdOf({ asset_id: 'x' })).toBe('x');
    expect(photoIdOf({ asset_id: 3 })).toBeNull();
  });

  it('keeps the photos through a theme change, in the new colours and above the new style', () => {
    const photos = { type: 'geojson', data: { type: 'FeatureCollection', features: [] } };
    const previous = {
      sources: { base: {}, [PHOTO_SOURCE]: photos },
      layers: [{ id: 'water' }, ...photoLayers('light')]
    };
    const next = { version: 8, sources: { base2: {} }, layers: [{ id: 'land' }, { id: 'roads' }] };
    const kept = keepPhotos(previous, next, 'dark');
    expect(kept.sources).toEqual({ base2: {}, [PHOTO_SOURCE]: photos });
    expect(kept.layers.map((l) => l.id)).toEqual(['land', 'roads', 'quillory-clusters', 'quillory-cluster-counts', 'quillory-points']);
    expect(kept.layers[2]).toMatchObject({ paint: { 'circle-color': 'rgba(245, 245, 244, 0.92)' } });
    expect(keepPhotos(undefined, next, 'dark')).toBe(next);
  });

  it('draws the photos on a plain style that asks for nothing but glyphs through the map scheme', () => {
    const light = plainStyle('light');
    expect(light.sources).toEqual({});
    expect(light.glyphs.startsWith('quillory-map://')).toBe(true);
    const photos = { type: 'geojson', data: { type: 'FeatureCollection', features: [] } };
    const previous = { sources: { [PHOTO_SOURCE]: photos }, layers: [...light.layers, ...photoLayers('light')] };
    const dark = keepPhotos(previous, plainStyle('dark'), 'dark');
    expect(dark.sources).toEqual({ [PHOTO_SOURCE]: photos });
    expect(dark.layers.map((l) => l.id)).toEqual(['background', 'quillory-clusters', 'quillory-cluster-counts', 'quillory-points']);
    expect(dark.layers[0]).not.toEqual(light.layers[0]);
  });
});

describe('map popup', () => {
  afterEach(() => vi.useRealTimers());

  function popupWith(thumbs = vi.fn(async (id: string) => ({ [id]: [{ size: 256, path: `${id}.webp`, width: 1, height: 1 }] }))) {
    const openViewer = vi.fn();
    return { popup: new MapPopupState({ thumbs, openViewer }), thumbs, openViewer };
  }

  it('steps through thirty photos, loading each thumbnail once, and opens the viewer on the current one', async () => {
    const { popup, thumbs, openViewer } = popupWith();
    const ids = Array.from({ length: 30 }, (_, i) => `p${i}`);
    popup.openPinned(ids, [2, 48]);
    expect(popup.count).toBe(30);
    expect(popup.handleKey('ArrowLeft')).toBe(true);
    expect(popup.index).toBe(0);
    popup.handleKey('ArrowRight');
    popup.handleKey('ArrowRight');
    popup.handleKey('ArrowLeft');
    await vi.waitFor(() => expect(popup.currentThumbs).toHaveLength(1));
    expect(thumbs.mock.calls.map((c) => c[0])).toEqual(['p0', 'p1', 'p2']);
    expect(popup.handleKey('Enter')).toBe(true);
    expect(openViewer).toHaveBeenCalledWith('p1', ids);
    expect(popup.handleKey('Escape')).toBe(true);
    expect(popup.open).toBe(false);
    expect(popup.handleKey('Escape')).toBe(false);
  });

  it('closes a preview after a pause unless it is pinned or the pointer comes back', () => {
    vi.useFakeTimers();
    const { popup } = popupWith();
    popup.openPreview(['a'], [0, 0]);
    expect(popup.handleKey('ArrowRight')).toBe(false);
    popup.scheduleClose();
    vi.advanceTimersByTime(100);
    popup.cancelScheduledClose();
    vi.advanceTimersByTime(200);
    expect(popup.open).toBe(true);
    popup.scheduleClose();
    vi.advanceTimersByTime(150);
    expect(popup.open).toBe(false);

    popup.openPinned(['a'], [0, 0]);
    popup.scheduleClose();
    vi.advanceTimersByTime(1000);
    expect(popup.open).toBe(true);
  });

  it('logs a failed thumbnail load and asks again when the photo is shown again', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const thumbs = vi.fn().mockRejectedValueOnce('gone').mockResolvedValue({ a: [] });
    const { popup } = popupWith(thumbs);
    popup.openPreview(['a'], [0, 0]);
    await vi.waitFor(() => expect(error).toHaveBeenCalledWith('[map-popup] library_asset_thumbs failed', 'a', 'gone'));
    popup.openPreview(['a'], [0, 0]);
    await vi.waitFor(() => expect(thumbs).toHaveBeenCalledTimes(2));
    error.mockRestore();
  });
});
