/**
 * The interface's local storage. Every key begins with "quillory:"; a value that is missing,
 * unreadable or unavailable (storage switched off) reads as absent, and a write that fails is
 * dropped, so no screen ever fails on its stored state.
 */
export const STORAGE_PREFIX = 'quillory:';

export type StorageKey = `${typeof STORAGE_PREFIX}${string}`;

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

/** The stored text under `key`, or null. */
export function readText(key: StorageKey): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** The stored JSON value under `key`, or undefined when absent or not JSON. */
export function readJson(key: StorageKey): unknown {
  const text = readText(key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

export function writeText(key: StorageKey, value: string): void {
  try {
    storage()?.setItem(key, value);
  } catch {
    // Full or switched off: the choice lasts for this page only.
  }
}

export function writeJson(key: StorageKey, value: unknown): void {
  writeText(key, JSON.stringify(value));
}
