/**
 * Work the page starts by itself once a library is ready (the reconcile, the trash reaper, the
 * video-thumbnail run) waits until the first browsing page has arrived, or a short while at
 * most, so that the page the user looks at is not queued behind it in the program.
 */
export class FirstPageGate {
  open = $state(false);
  #timer: ReturnType<typeof setTimeout> | null = null;

  /** Starts the longest wait; the gate opens by itself when it ends. */
  arm(maxWaitMs: number): void {
    if (this.open || this.#timer !== null) return;
    this.#timer = setTimeout(() => this.release(), maxWaitMs);
  }

  release(): void {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
    this.open = true;
  }
}
