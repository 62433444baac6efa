// What both builders share: the pinned world data they read (Natural Earth from world-atlas, and
// its plain-degree form) and how they write what they built.
import { createRequire } from 'node:module';
import { readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';

import { geoEquirectangular } from 'd3-geo';
import { geoProject } from 'd3-geo-projection';

const require = createRequire(import.meta.url);

export function worldAtlas(name) {
  return JSON.parse(readFileSync(require.resolve(`world-atlas/${name}`), 'utf8'));
}

export function polygonsOf(geometry) {
  if (geometry?.type === 'Polygon') return [geometry.coordinates];
  if (geometry?.type === 'MultiPolygon') return geometry.coordinates;
  return [];
}

// The world data is spherical: Eurasia's coast crosses the antimeridian and Antarctica's holds
// the south pole. Projected to plain degrees they are cut at the antimeridian (Antarctica closed
// along the pole's edge), as the tile cutter and a plain point-in-polygon test need. The
// projection's y grows southward, which is the winding its rings are sorted into outer rings and
// holes by (with y flipped first, every hole, the Caspian among them, would come out as land of
// its own); y is turned into latitude after.
export function planar(collection) {
  const degrees = geoEquirectangular().scale(180 / Math.PI).translate([0, 0]).precision(0);
  const projected = geoProject(collection, degrees);
  for (const f of projected.features) {
    for (const polygon of polygonsOf(f.geometry)) {
      for (const ring of polygon) for (const point of ring) point[1] = -point[1];
    }
  }
  return projected;
}

// Writes the file beside its place under a temporary name, then moves it in; throws with the
// reason when it cannot, leaving nothing behind.
export function writeBuilt(path, bytes) {
  const temporary = join(dirname(path), `.${process.pid}.${basename(path)}.partial`);
  try {
    writeFileSync(temporary, bytes);
    renameSync(temporary, path);
  } catch (error) {
    rmSync(temporary, { force: true });
    throw new Error(`could not write ${path}: ${error.message}`);
  }
}
