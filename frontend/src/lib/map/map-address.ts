// The map's addresses: every resource the renderer asks for is a "quillory-map://" address that
// the program answers, never a request to the tile service itself.

export const MAP_SCHEME = 'quillory-map';
export const MAP_PREFIX = `${MAP_SCHEME}://`;

export type MapTheme = 'light' | 'dark';

export function styleAddress(theme: MapTheme): string {
  return `${MAP_PREFIX}styles/${theme === 'dark' ? 'dark' : 'positron'}`;
}

/**
 * An address of the tile service becomes a map address; every other address stays. The base is
 * the program's own (`map_upstream_base`), so that both follow the same setting.
 */
export function rewriteAddress(url: string, base: string): string {
  const prefix = `${base}/`;
  return url.startsWith(prefix) ? MAP_PREFIX + url.slice(prefix.length) : url;
}

/** The resource path of a map address, with its percent escapes undone. */
export function resourcePathOf(address: string): string {
  const rest = address.startsWith(MAP_PREFIX) ? address.slice(MAP_PREFIX.length) : address;
  return decodeURIComponent(rest);
}
