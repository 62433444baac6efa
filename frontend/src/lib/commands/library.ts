import { currentOffsetMinutes, invoke, ProgressChannel } from '$lib/ipc';

export interface LibraryStats {
  library_uuid: string;
  schema_version: number;
  asset_count: number;
  total_size_bytes: number;
}

export type LibraryStatus =
  | { kind: 'no_library_configured'; default_location: string }
  | { kind: 'not_initialized' }
  | { kind: 'library_missing'; configured_root: string }
  | { kind: 'incompatible'; schema_version: number }
  | { kind: 'ready'; stats: LibraryStats; root: string };

export type AdoptMode = 'index_in_place' | 'reorganize';

export function libraryStatus(): Promise<LibraryStatus> {
  return invoke('library_status');
}

/** Without a path the program creates the library in its default location. */
export function createLibrary(path?: string): Promise<LibraryStatus> {
  return invoke('library_create', path === undefined ? {} : { path });
}

export function openLibraryAt(path: string): Promise<LibraryStatus> {
  return invoke('library_open_at', { path });
}

export function adoptFolder(path: string, mode: AdoptMode, onEvent: (event: unknown) => void): Promise<LibraryStatus> {
  const channel = new ProgressChannel();
  channel.onmessage = onEvent;
  return invoke('library_adopt', { path, mode, importerOffsetMinutes: currentOffsetMinutes(), onEvent: channel });
}

export function librarySettingGet(key: string): Promise<unknown> {
  return invoke('library_settings_get', { key });
}

export function librarySettingSet(key: string, value: unknown): Promise<null> {
  return invoke('library_settings_set', { key, value });
}
