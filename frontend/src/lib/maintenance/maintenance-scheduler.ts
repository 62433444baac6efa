import { maintenanceDelay } from './maintenance-delay';

export interface SchedulerDeps {
  reaper(): Promise<number | null>;
  maintenance(): Promise<unknown>;
  onPurged(): void;
  /** The user-busy rule without the window state, or a background job running. */
  busy(): boolean;
  now(): number;
  target: Pick<Window, 'addEventListener' | 'removeEventListener'>;
}

const INPUTS = ['pointerdown', 'pointermove', 'keydown', 'wheel'] as const;

/**
 * Runs the trash reaper once the library is ready, then asks for the catalogue maintenance once
 * the user has left the interface alone for two minutes. Returns the function that stops it.
 */
export function startMaintenance(deps: SchedulerDeps): () => void {
  let lastInput = deps.now();
  let timer: ReturnType<typeof setTimeout> | null = null;
  const onInput = () => (lastInput = deps.now());
  const options = { capture: true, passive: true };
  const stopListening = () => {
    for (const name of INPUTS) deps.target.removeEventListener(name, onInput, options);
  };
  const stop = () => {
    stopListening();
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const check = () => {
    const delay = maintenanceDelay(deps.now(), lastInput, deps.busy());
    if (delay > 0) {
      timer = setTimeout(check, delay);
      return;
    }
    stop();
    void deps.maintenance().catch(() => {});
  };

  deps.reaper().then(
    (purged) => {
      if (typeof purged === 'number' && purged > 0) deps.onPurged();
    },
    () => {}
  );
  for (const name of INPUTS) deps.target.addEventListener(name, onInput, options);
  timer = setTimeout(check, maintenanceDelay(deps.now(), lastInput, deps.busy()));
  return stop;
}
