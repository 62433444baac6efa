import { reportBootStep, type BootStepState } from '$lib/commands/boot';

/** Reports a step the main window owns; the splash shows it, and a failure here is only logged. */
export function report(step: 'starting' | 'load_library_data', state: BootStepState): Promise<void> {
  return reportBootStep(step, state).then(
    () => {},
    (error) => console.error(`[boot] failed to report the ${step} step`, error)
  );
}
