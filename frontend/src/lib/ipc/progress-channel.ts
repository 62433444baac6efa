let nextChannelId = 1;

/**
 * A stream of numbered messages that the program sends while one command runs. Pass it among the
 * arguments of one call (under `onEvent`, or `onProgress`); `onmessage` then sees every message
 * exactly once and in the order the program sent it, whatever order the frames arrive in.
 */
export class ProgressChannel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void = () => {};

  #next = 0;
  #endIndex: number | null = null;
  #pending = new Map<number, T>();
  #release: (() => void) | null = null;

  constructor() {
    this.id = nextChannelId++;
  }

  /** How the channel travels inside the arguments of a call. */
  toJSON(): { channel: number } {
    return { channel: this.id };
  }

  /** Called by the client when the channel is sent; `release` unregisters it once it is spent. */
  attach(release: () => void): void {
    this.#release = release;
  }

  deliver(index: number, message: T): void {
    if (index < this.#next || this.#pending.has(index)) return;
    if (index !== this.#next) {
      this.#pending.set(index, message);
      return;
    }
    this.#emit(message);
    while (this.#pending.has(this.#next)) {
      const buffered = this.#pending.get(this.#next) as T;
      this.#pending.delete(this.#next);
      this.#emit(buffered);
    }
    if (this.#endIndex !== null && this.#next >= this.#endIndex) this.#finish();
  }

  /** The end marker carries the number of messages sent. */
  end(count: number): void {
    if (count <= this.#next) this.#finish();
    else this.#endIndex = count;
  }

  #emit(message: T): void {
    this.#next += 1;
    this.onmessage(message);
  }

  #finish(): void {
    const release = this.#release;
    this.#release = null;
    this.#pending.clear();
    release?.();
  }
}

/** A new channel that hands every message to `onmessage`. */
export function channelTo<T>(onmessage: (message: T) => void): ProgressChannel<T> {
  const channel = new ProgressChannel<T>();
  channel.onmessage = onmessage;
  return channel;
}
