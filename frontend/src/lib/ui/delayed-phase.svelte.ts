import { untrack } from 'svelte';

import { becomeActive, becomeInactive, HIDDEN, nextDeadline, timePassed, type SpinnerPhase } from './spinner-phases';

/**
 * The phase of a busy indicator that follows `active`: shown only after a short wait, then kept
 * a little while, moving on by its own timer. Built while a component initialises.
 */
export class DelayedPhase {
  phase = $state.raw<SpinnerPhase>(HIDDEN);
  /** When the phase last settled, for what depends on the time shown. */
  now = $state(performance.now());
  readonly #reducedMotion: boolean;
  #timer: ReturnType<typeof setTimeout> | null = null;

  constructor(active: () => boolean, reducedMotion = false) {
    this.#reducedMotion = reducedMotion;
    $effect(() => {
      const wanted = active();
      untrack(() => {
        const at = performance.now();
        this.#settle(wanted ? becomeActive(this.phase, at) : becomeInactive(this.phase, at));
      });
    });
    $effect(() => () => {
      if (this.#timer) clearTimeout(this.#timer);
    });
  }

  #settle(next: SpinnerPhase): void {
    this.now = performance.now();
    this.phase = timePassed(next, this.now);
    if (this.#timer) clearTimeout(this.#timer);
    this.#timer = null;
    const deadline = nextDeadline(this.phase, this.now, this.#reducedMotion);
    if (deadline !== null) this.#timer = setTimeout(() => this.#settle(this.phase), Math.max(0, deadline - this.now));
  }
}
