import { invoke, ProgressChannel } from '$lib/ipc';

export type BootStepName = 'starting' | 'open_library' | 'migrate_database' | 'repair_details' | 'load_library_data';

export type BootFailure = 'main_window_unresponsive' | 'library_open_failed' | 'migration_failed' | 'load_failed';

export type BootStepState =
  | { kind: 'pending' }
  | { kind: 'running' }
  | { kind: 'done' }
  | { kind: 'skipped' }
  | { kind: 'failed'; failure: BootFailure };

export interface BootSnapshot {
  steps: { step: BootStepName; state: BootStepState }[];
  outcome: 'in_progress' | 'ready' | 'failed' | 'handed_over';
}

export function watchBoot(onSnapshot: (snapshot: BootSnapshot) => void): Promise<null> {
  const onEvent = new ProgressChannel<BootSnapshot>();
  onEvent.onmessage = onSnapshot;
  return invoke('boot_watch', { onEvent });
}

export function reportBootStep(step: 'starting' | 'load_library_data', report: BootStepState): Promise<null> {
  return invoke('boot_report', { step, report });
}

export function handOverFromSplash(): Promise<null> {
  return invoke('boot_handover');
}

export function retryBoot(): Promise<null> {
  return invoke('boot_retry');
}

export function quitFromBoot(): Promise<null> {
  return invoke('boot_quit');
}
