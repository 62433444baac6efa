import { currentOffsetMinutes, invoke, ProgressChannel } from '$lib/ipc';
import type { ImportEvent, ImportStats } from '$lib/ipc/command-records';

export type { ImportEvent, ImportStats } from '$lib/ipc/command-records';

export function importPaths(paths: string[], onEvent: (event: ImportEvent) => void): Promise<ImportStats> {
  const channel = new ProgressChannel<ImportEvent>();
  channel.onmessage = onEvent;
  return invoke('import_paths', { paths, importerOffsetMinutes: currentOffsetMinutes(), onEvent: channel });
}

export function cancelImport(): Promise<null> {
  return invoke('job_cancel', { kind: 'import' });
}

/** The shell's open dialog for several files of the given extensions: the chosen paths, or none. */
export async function pickFiles(filterName: string, extensions: string[]): Promise<string[]> {
  const chosen = await invoke('dialog:open', {
    directory: false,
    multiple: true,
    filters: [{ name: filterName, extensions }]
  });
  if (chosen === null) return [];
  return Array.isArray(chosen) ? chosen : [chosen];
}
