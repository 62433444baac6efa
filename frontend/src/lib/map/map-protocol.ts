import { codedError } from '$lib/ipc/errors';
import { resourcePathOf } from './map-address';

/** A map resource that neither the offline map, the cache nor the tile service could deliver. */
export class MapResourceUnavailableError extends Error {
  readonly path: string;

  constructor(path: string) {
    super(`map resource ${path} is not available offline`);
    this.name = 'MapResourceUnavailableError';
    this.path = path;
  }
}

export type ResourceFetch = (path: string) => Promise<Uint8Array>;

export interface ProtocolRequest {
  url: string;
  type?: string;
}

/**
 * The renderer's handler of "quillory-map://" requests: JSON documents parsed, everything else
 * (tiles, glyphs, sprites) as bytes.
 */
export function mapProtocolHandler(fetchResource: ResourceFetch) {
  return async (request: ProtocolRequest): Promise<{ data: unknown }> => {
    const path = resourcePathOf(request.url);
    let bytes: Uint8Array;
    try {
      bytes = await fetchResource(path);
    } catch (error) {
      throw rejectionError(error, path);
    }
    if (request.type === 'json') return { data: JSON.parse(new TextDecoder().decode(bytes)) };
    const copy = new Uint8Array(bytes.byteLength);
    copy.set(bytes);
    return { data: copy.buffer };
  };
}

// The program's failure arrives as its {code, message} object or as that object's JSON text.
function rejectionError(error: unknown, path: string): Error {
  const coded = codedError(error);
  if (coded?.code === 'unavailable') return new MapResourceUnavailableError(path);
  if (typeof coded?.message === 'string') return new Error(coded.message);
  return new Error(String(error));
}
