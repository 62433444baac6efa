import { invoke } from '$lib/ipc';

export const COPIED_MS = 2000;

/** "Copied" for a short while after a text went to the clipboard; a new copy restarts the while. */
export class CopyFeedback {
  copied = $state(false);

  readonly #write: (text: string) => Promise<unknown>;
  #timer: ReturnType<typeof setTimeout> | null = null;

  constructor(write: (text: string) => Promise<unknown> = (text) => invoke('clipboard_write_text', { text })) {
    this.#write = write;
  }

  /** Rejects when the clipboard refused the text; `copied` then stays as it was. */
  async copy(text: string): Promise<void> {
    await this.#write(text);
    this.copied = true;
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = setTimeout(() => {
      this.#timer = null;
      this.copied = false;
    }, COPIED_MS);
  }

  dispose(): void {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
  }
}
