/** Where the program serves local files: originals and videos, or thumbnails and face crops. */
export type FileProtocol = 'asset' | 'quillory-thumb';

/**
 * The URL under which the program serves a local file: the protocol's path prefix on the page's
 * own origin, then the whole path as one URI component ("/", "\\" and ":" encoded too), which the
 * program decodes again.
 */
export function fileUrl(path: string, protocol: FileProtocol = 'asset'): string {
  return `/${protocol}/${encodeURIComponent(path)}`;
}
