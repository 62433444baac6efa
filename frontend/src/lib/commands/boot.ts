import { CONNECTION_LOST, invoke, ProgressChannel } from '$lib/ipc';
import type { BootSnapshot, BootStepState } from '$lib/ipc/command-records';

export type { BootFailure, BootSnapshot, BootStepName, BootStepState } from '$lib/ipc/command-records';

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

/** Ends the program; settles once it has answered or, ending first, closed the page's socket. */
export async function quitFromBoot(): Promise<void> {
  try {
    await invoke('boot_quit');
  } catch (error) {
    if (error !== CONNECTION_LOST) throw error;
  }
}
