import { currentOffsetMinutes, invoke, ProgressChannel } from '$lib/ipc';
import type { AdoptMode, ImportEvent, JsonValue, LibraryStats, LibraryStatus } from '$lib/ipc/command-records';

export type { AdoptMode, LibraryStats, LibraryStatus } from '$lib/ipc/command-records';

export function libraryStatus(): Promise<LibraryStatus> {
  return invoke('library_status');
}

export function libraryStats(): Promise<LibraryStats> {
  return invoke('library_stats');
}

/** Without a path the program creates the library in its default location. */
export function createLibrary(path?: string): Promise<LibraryStatus> {
  return invoke('library_create', path === undefined ? {} : { path });
}

export function openLibraryAt(path: string): Promise<LibraryStatus> {
  return invoke('library_open_at', { path });
}

export function adoptFolder(path: string, mode: AdoptMode, onEvent: (event: ImportEvent) => void): Promise<LibraryStatus> {
  const channel = new ProgressChannel<ImportEvent>();
  channel.onmessage = onEvent;
  return invoke('library_adopt', { path, mode, importerOffsetMinutes: currentOffsetMinutes(), onEvent: channel });
}

export function librarySettingGet(key: string): Promise<JsonValue> {
  return invoke('library_settings_get', { key });
}

export function librarySettingSet(key: string, value: JsonValue): Promise<null> {
  return invoke('library_settings_set', { key, value });
}
