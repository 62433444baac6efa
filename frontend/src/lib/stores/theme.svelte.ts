import { librarySettingGet, librarySettingSet } from '$lib/commands/library';
import { rememberSplashTheme, type ThemeMode } from '$lib/commands/app';

export type { ThemeMode } from '$lib/commands/app';
export type ResolvedTheme = 'light' | 'dark';

const DARK_QUERY = '(prefers-color-scheme: dark)';

export function isThemeMode(value: unknown): value is ThemeMode {
  return value === 'light' || value === 'dark' || value === 'system';
}

export function systemPrefersDark(): boolean {
  return typeof matchMedia === 'function' && matchMedia(DARK_QUERY).matches;
}

export function resolveTheme(mode: ThemeMode, prefersDark: boolean): ResolvedTheme {
  if (mode === 'system') return prefersDark ? 'dark' : 'light';
  return mode;
}

/** Puts a resolved theme on the document: the class `dark` and the root's colour scheme. */
export function applyResolvedTheme(resolved: ResolvedTheme): void {
  if (typeof document === 'undefined') return;
  const root = document.documentElement;
  root.classList.toggle('dark', resolved === 'dark');
  root.style.colorScheme = resolved;
}

/** Calls `onChange` whenever the system colour-scheme preference changes; returns the unsubscriber. */
export function onSystemThemeChange(onChange: () => void): () => void {
  if (typeof matchMedia !== 'function') return () => {};
  const query = matchMedia(DARK_QUERY);
  query.addEventListener('change', onChange);
  return () => query.removeEventListener('change', onChange);
}

export interface ThemeCommands {
  read(): Promise<unknown>;
  write(mode: ThemeMode): Promise<unknown>;
  remember(mode: ThemeMode): Promise<unknown>;
}

const libraryTheme: ThemeCommands = {
  read: () => librarySettingGet('theme'),
  write: (mode) => librarySettingSet('theme', mode),
  remember: rememberSplashTheme
};

/**
 * The theme of the main window: the library setting `theme`, so it follows the library to other
 * computers, mirrored into the per-user configuration for the splash window. Without an open
 * library it follows the system.
 */
export class ThemeStore {
  mode = $state<ThemeMode>('system');
  resolved = $state<ResolvedTheme>(systemPrefersDark() ? 'dark' : 'light');
  loaded = $state(false);

  readonly #commands: ThemeCommands;

  constructor(commands: ThemeCommands = libraryTheme) {
    this.#commands = commands;
  }

  async load(): Promise<void> {
    this.#apply();
    let stored: ThemeMode | null = null;
    try {
      const value = await this.#commands.read();
      stored = isThemeMode(value) ? value : 'system';
    } catch {
      // No library open yet: the theme follows the system.
    }
    this.mode = stored ?? 'system';
    this.#apply();
    this.loaded = true;
    if (stored !== null) await this.#remember(stored);
  }

  async setMode(mode: ThemeMode): Promise<void> {
    const previous = this.mode;
    this.mode = mode;
    this.#apply();
    try {
      await this.#commands.write(mode);
    } catch (error) {
      console.error('[theme] failed to save the theme', error);
      this.mode = previous;
      this.#apply();
      return;
    }
    await this.#remember(mode);
  }

  watchSystem(): () => void {
    return onSystemThemeChange(() => {
      if (this.mode === 'system') this.#apply();
    });
  }

  #apply(): void {
    this.resolved = resolveTheme(this.mode, systemPrefersDark());
    applyResolvedTheme(this.resolved);
  }

  async #remember(mode: ThemeMode): Promise<void> {
    try {
      await this.#commands.remember(mode);
    } catch (error) {
      console.error('[theme] failed to remember the theme for the splash', error);
    }
  }
}
