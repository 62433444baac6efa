// What the view adds to the renderer: the photos as a clustered source and its three layers,
// in the colours of the theme.
import type { MapTheme } from './map-address';

export const PHOTO_SOURCE = 'quillory-photos';
export const CLUSTER_LAYER = 'quillory-clusters';
export const COUNT_LAYER = 'quillory-cluster-counts';
export const POINT_LAYER = 'quillory-points';

export interface GeoPointLike {
  asset_id: string;
  latitude: number;
  longitude: number;
}

export interface PhotoFeatureCollection {
  type: 'FeatureCollection';
  features: {
    type: 'Feature';
    geometry: { type: 'Point'; coordinates: [number, number] };
    properties: { asset_id: string };
  }[];
}

export function photoFeatures(points: readonly GeoPointLike[]): PhotoFeatureCollection {
  return {
    type: 'FeatureCollection',
    features: points.map((p) => ({
      type: 'Feature',
      geometry: { type: 'Point', coordinates: [p.longitude, p.latitude] },
      properties: { asset_id: p.asset_id }
    }))
  };
}

export function photoSource(points: readonly GeoPointLike[]) {
  return {
    type: 'geojson' as const,
    data: photoFeatures(points),
    cluster: true,
    clusterRadius: 48,
    clusterMaxZoom: 22
  };
}

export const THEME_COLOURS: Record<MapTheme, { fill: string; stroke: string; count: string }> = {
  light: { fill: 'rgba(29, 29, 31, 0.92)', stroke: 'rgba(255, 255, 255, 0.95)', count: '#ffffff' },
  dark: { fill: 'rgba(245, 245, 244, 0.92)', stroke: 'rgba(23, 23, 23, 0.9)', count: '#1d1d1f' }
};

/** The three layers in their order. */
export function photoLayers(theme: MapTheme) {
  const colours = THEME_COLOURS[theme];
  return [
    {
      id: CLUSTER_LAYER,
      type: 'circle' as const,
      source: PHOTO_SOURCE,
      filter: ['has', 'point_count'],
      paint: {
        'circle-color': colours.fill,
        'circle-stroke-color': colours.stroke,
        'circle-stroke-width': 2,
        'circle-radius': ['step', ['get', 'point_count'], 14, 10, 18, 50, 22, 200, 28]
      }
    },
    {
      id: COUNT_LAYER,
      type: 'symbol' as const,
      source: PHOTO_SOURCE,
      filter: ['has', 'point_count'],
      layout: {
        'text-field': ['get', 'point_count_abbreviated'],
        'text-size': 11,
        'text-font': ['Noto Sans Regular']
      },
      paint: { 'text-color': colours.count }
    },
    {
      id: POINT_LAYER,
      type: 'circle' as const,
      source: PHOTO_SOURCE,
      filter: ['!', ['has', 'point_count']],
      paint: {
        'circle-color': colours.fill,
        'circle-stroke-color': colours.stroke,
        'circle-stroke-width': 1.5,
        'circle-radius': 6
      }
    }
  ];
}

/**
 * The style drawn when neither the tile service nor the offline world map has one: a plain
 * background under the photos, nothing fetched but the glyphs of the cluster counts (which only
 * a cache or the world map can give, and without which the circles still show).
 */
export function plainStyle(theme: MapTheme) {
  return {
    version: 8 as const,
    glyphs: 'quillory-map://fonts/{fontstack}/{range}.pbf',
    sources: {},
    layers: [
      {
        id: 'background',
        type: 'background' as const,
        paint: { 'background-color': theme === 'dark' ? '#26282b' : '#e6e8eb' }
      }
    ]
  };
}

const OWN_LAYERS = new Set([CLUSTER_LAYER, COUNT_LAYER, POINT_LAYER]);

interface StyleLike {
  sources: Record<string, unknown>;
  layers: { id: string }[];
}

/**
 * The next theme's style with the photos of the previous one: their source kept and the three
 * layers at the end, in the next theme's colours.
 */
export function keepPhotos<S extends StyleLike>(previous: StyleLike | undefined, next: S, theme: MapTheme): S {
  const source = previous?.sources[PHOTO_SOURCE];
  if (source === undefined) return next;
  return {
    ...next,
    sources: { ...next.sources, [PHOTO_SOURCE]: source },
    layers: [...next.layers.filter((l) => !OWN_LAYERS.has(l.id)), ...photoLayers(theme)]
  };
}

export type FitPlan =
  | { kind: 'none' }
  | { kind: 'jump'; center: [number, number]; zoom: number }
  | { kind: 'bounds'; bounds: [[number, number], [number, number]]; padding: number; maxZoom: number };

/** How the view frames the photos when it opens. */
export function fitPlan(points: readonly GeoPointLike[]): FitPlan {
  if (points.length === 0) return { kind: 'none' };
  if (points.length === 1) return { kind: 'jump', center: [points[0].longitude, points[0].latitude], zoom: 8 };
  let west = Infinity;
  let south = Infinity;
  let east = -Infinity;
  let north = -Infinity;
  for (const p of points) {
    west = Math.min(west, p.longitude);
    east = Math.max(east, p.longitude);
    south = Math.min(south, p.latitude);
    north = Math.max(north, p.latitude);
  }
  return { kind: 'bounds', bounds: [[west, south], [east, north]], padding: 64, maxZoom: 12 };
}

export const POPUP_WIDTH = 320;
export const POPUP_HEIGHT = 300;

export interface PopupPlacement {
  left: number;
  top: number;
  placement: 'above' | 'below';
}

/** Where the popup sits for its anchor's screen point; null when the point lies outside the area. */
export function popupPlacement(
  point: { x: number; y: number },
  area: { width: number; height: number }
): PopupPlacement | null {
  if (point.x < 0 || point.y < 0 || point.x > area.width || point.y > area.height) return null;
  const above = point.y - 14 - POPUP_HEIGHT >= 8;
  const top = above ? point.y - 14 - POPUP_HEIGHT : point.y + 14;
  const left = Math.min(Math.max(point.x - POPUP_WIDTH / 2, 8), area.width - POPUP_WIDTH - 8);
  return { left, top, placement: above ? 'above' : 'below' };
}

/** Clicking a cluster that splits above this zoom shows its photos instead of zooming in. */
export const CLUSTER_SPREAD_ZOOM = 17;

export interface ClusterFeature {
  clusterId: number;
  pointCount: number;
}

/** A cluster's id and size; null for a feature that lacks either as a number. */
export function clusterOf(properties: unknown): ClusterFeature | null {
  if (typeof properties !== 'object' || properties === null) return null;
  const { cluster_id: clusterId, point_count: pointCount } = properties as Record<string, unknown>;
  return typeof clusterId === 'number' && typeof pointCount === 'number' ? { clusterId, pointCount } : null;
}

/** A single photo's asset id; null for a feature without a text id. */
export function photoIdOf(properties: unknown): string | null {
  if (typeof properties !== 'object' || properties === null) return null;
  const id = (properties as Record<string, unknown>).asset_id;
  return typeof id === 'string' ? id : null;
}
