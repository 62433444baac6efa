import { codedError } from '$lib/ipc/errors';
import { resourcePathOf } from './map-address';

/** A map resource that neither the offline map, the cache nor the tile service could deliver. */
export class MapResourceUnavailableError extends Error {
  readonly path: string;
  /** Why the tile service's answer was refused (a redirect to a file, say), when the program said. */
  readonly reason: string | null;

  constructor(path: string, reason: string | null = null) {
    super(`map resource ${path} is not available offline`);
    this.name = 'MapResourceUnavailableError';
    this.path = path;
    this.reason = reason;
  }
}

// The program's text: "map resource <key> is not available offline", then ": " and a reason.
function refusalOf(message: unknown): string | null {
  if (typeof message !== 'string') return null;
  const match = /^map resource .* is not available offline: (.+)$/s.exec(message);
  return match ? match[1] : null;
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
  if (coded?.code === 'unavailable') return new MapResourceUnavailableError(path, refusalOf(coded.message));
  if (typeof coded?.message === 'string') return new Error(coded.message);
  return new Error(String(error));
}
