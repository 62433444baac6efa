/** A small recency-ordered cache; entries beyond the capacity are evicted least recent first. */
export class LruCache<K, V> {
  readonly #entries = new Map<K, V>();
  readonly #capacity: number;
  readonly #onEvict: ((key: K, value: V) => void) | undefined;
  evictions = 0;

  constructor(capacity: number, onEvict?: (key: K, value: V) => void) {
    if (!(capacity >= 1)) throw new Error(`LruCache capacity must be at least 1, got ${capacity}`);
    this.#capacity = Math.floor(capacity);
    this.#onEvict = onEvict;
  }

  get size(): number {
    return this.#entries.size;
  }

  get(key: K): V | undefined {
    if (!this.#entries.has(key)) return undefined;
    const value = this.#entries.get(key) as V;
    this.#entries.delete(key);
    this.#entries.set(key, value);
    return value;
  }

  has(key: K): boolean {
    return this.#entries.has(key);
  }

  delete(key: K): boolean {
    return this.#entries.delete(key);
  }

  /** Drops every entry without the eviction callback. */
  clear(): void {
    this.#entries.clear();
  }

  set(key: K, value: V): void {
    if (this.#entries.has(key)) {
      this.#entries.delete(key);
    } else if (this.#entries.size >= this.#capacity) {
      const oldest = this.#entries.keys().next().value as K;
      this.#evict(oldest);
    }
    this.#entries.set(key, value);
  }

  evictAll(): void {
    for (const key of [...this.#entries.keys()]) this.#evict(key);
  }

  #evict(key: K): void {
    const value = this.#entries.get(key) as V;
    this.#entries.delete(key);
    this.evictions++;
    this.#onEvict?.(key, value);
  }
}
