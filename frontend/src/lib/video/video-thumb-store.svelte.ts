export type VideoThumbState = 'idle' | 'active' | 'done' | 'failed';

export interface VideoThumbSnapshot {
  state: VideoThumbState;
  total: number;
  done: number;
  failed: number;
  currentPath: string | null;
  pendingStart: boolean;
  cancelRequested: boolean;
}

const INITIAL: VideoThumbSnapshot = {
  state: 'idle',
  total: 0,
  done: 0,
  failed: 0,
  currentPath: null,
  pendingStart: false,
  cancelRequested: false
};

export const DONE_LINGER_MS = 2500;

/** The progress of the page's own run over videos that still lack thumbnails. */
export class VideoThumbStore {
  snapshot = $state.raw<VideoThumbSnapshot>(INITIAL);
  #linger: ReturnType<typeof setTimeout> | null = null;

  requestStart(): void {
    this.snapshot = { ...this.snapshot, pendingStart: true };
  }

  clearStart(): void {
    this.snapshot = { ...this.snapshot, pendingStart: false };
  }

  requestCancel(): void {
    if (this.snapshot.state === 'active') this.snapshot = { ...this.snapshot, cancelRequested: true };
  }

  beginRun(total: number): void {
    if (this.#linger !== null) clearTimeout(this.#linger);
    this.#linger = null;
    this.snapshot = { ...this.snapshot, state: 'active', total, done: 0, failed: 0, currentPath: null, cancelRequested: false };
  }

  reportProgress(progress: { done: number; failed: number; current: string | null }): void {
    this.snapshot = { ...this.snapshot, done: progress.done, failed: progress.failed, currentPath: progress.current };
  }

  finishRun(counts: { done: number; failed: number }): void {
    const state = counts.failed > 0 ? 'failed' : 'done';
    this.snapshot = { ...this.snapshot, ...counts, currentPath: null, cancelRequested: false, state };
    if (state === 'done') {
      this.#linger = setTimeout(() => {
        this.#linger = null;
        if (this.snapshot.state === 'done') this.snapshot = { ...INITIAL, pendingStart: this.snapshot.pendingStart };
      }, DONE_LINGER_MS);
    }
  }

  dismissFailure(): void {
    if (this.snapshot.state === 'failed') this.snapshot = { ...INITIAL, pendingStart: this.snapshot.pendingStart };
  }
}
