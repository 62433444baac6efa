/** The document's hidden state, followed through its visibility changes. */
export class PageVisibility {
  hidden: boolean;
  readonly #listeners = new Set<(hidden: boolean) => void>();

  constructor(doc: Pick<Document, 'hidden' | 'addEventListener'> | null = typeof document === 'undefined' ? null : document) {
    this.hidden = doc?.hidden ?? false;
    doc?.addEventListener('visibilitychange', () => this.set(doc.hidden));
  }

  set(hidden: boolean): void {
    this.hidden = hidden;
    for (const listener of [...this.#listeners]) listener(hidden);
  }

  onChange(listener: (hidden: boolean) => void): () => void {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  }

  whenShown(): Promise<void> {
    if (!this.hidden) return Promise.resolve();
    return new Promise((done) => {
      const stop = this.onChange((hidden) => {
        if (hidden) return;
        stop();
        done();
      });
    });
  }
}

/** Calls `refresh` every `intervalMs` while someone watches and the window is visible. */
export class VisibilityPoller {
  #watchers = 0;
  #timer: ReturnType<typeof setInterval> | null = null;
  #unsubscribe: (() => void) | null = null;

  readonly refresh: () => void;
  readonly intervalMs: number;
  readonly visibility: PageVisibility;

  constructor(refresh: () => void, intervalMs: number, visibility: PageVisibility) {
    this.refresh = refresh;
    this.intervalMs = intervalMs;
    this.visibility = visibility;
  }

  #start(): void {
    this.#timer ??= setInterval(this.refresh, this.intervalMs);
  }

  #stop(): void {
    if (this.#timer !== null) clearInterval(this.#timer);
    this.#timer = null;
  }

  watch(): () => void {
    this.#watchers++;
    if (this.#watchers === 1) {
      this.#unsubscribe = this.visibility.onChange((hidden) => {
        if (hidden) this.#stop();
        else {
          this.refresh();
          this.#start();
        }
      });
      if (!this.visibility.hidden) {
        this.refresh();
        this.#start();
      }
    } else if (!this.visibility.hidden) {
      this.refresh();
    }
    let released = false;
    return () => {
      if (released) return;
      released = true;
      this.#watchers--;
      if (this.#watchers === 0) {
        this.#unsubscribe?.();
        this.#unsubscribe = null;
        this.#stop();
      }
    };
  }
}
