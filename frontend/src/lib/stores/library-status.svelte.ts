import type { BootFailure } from '$lib/commands/boot';
import { codedError, errorText } from '$lib/ipc';
import { createLibrary, libraryStats, libraryStatus, openLibraryAt, type LibraryStats, type LibraryStatus } from '$lib/commands/library';

export type { LibraryStatus } from '$lib/commands/library';

export interface LibraryStatusCommands {
  status(): Promise<LibraryStatus>;
  create(path?: string): Promise<LibraryStatus>;
  openAt(path: string): Promise<LibraryStatus>;
  stats(): Promise<LibraryStats>;
}

const programCommands: LibraryStatusCommands = {
  status: libraryStatus,
  create: createLibrary,
  openAt: openLibraryAt,
  stats: libraryStats
};

/**
 * What a status screen shows of a failure: a folder without a library in the user's words, any
 * other failure as the program wrote it. Returns the catalogue key or the text itself.
 */
export function recognisedFailure(error: string): { key: 'welcome.notALibrary' } | { text: string } {
  const coded = codedError(error);
  if (coded?.code === 'not_a_library' && typeof coded.message === 'string') return { key: 'welcome.notALibrary' };
  return { text: error };
}

/** How a failed start-up open is told on the main page: as the splash tells it. */
export function startupFailure(error: string): BootFailure {
  return codedError(error)?.code === 'library_in_use' ? 'library_in_use' : 'library_open_failed';
}

/** The open library's status, which decides the screen of the main window. */
export class LibraryStatusStore {
  status = $state<LibraryStatus | null>(null);
  loading = $state(false);
  error = $state<string | null>(null);

  readonly #commands: LibraryStatusCommands;

  constructor(commands: LibraryStatusCommands = programCommands) {
    this.#commands = commands;
  }

  refresh(): Promise<boolean> {
    return this.#run(() => this.#commands.status());
  }

  /**
   * The counts of the open library read again. Unlike `refresh`, which opens the configured
   * library anew (and so restarts its sync counters and jobs), this leaves the library as it is;
   * the views use it after changes arrived. A failure keeps the status as it was.
   */
  async refreshStats(): Promise<void> {
    if (this.status?.kind !== 'ready') return;
    let stats: LibraryStats;
    try {
      stats = await this.#commands.stats();
    } catch {
      return;
    }
    if (this.status?.kind === 'ready') this.status = { ...this.status, stats };
  }

  /** Without a folder the program creates the library where it suggested. */
  create(path?: string): Promise<boolean> {
    return this.#run(() => this.#commands.create(path));
  }

  openAt(path: string): Promise<boolean> {
    return this.#run(() => this.#commands.openAt(path));
  }

  /** Resolves true when the call succeeded; a failure keeps the status and stores its text. */
  async #run(call: () => Promise<LibraryStatus>): Promise<boolean> {
    this.loading = true;
    this.error = null;
    try {
      this.status = await call();
      return true;
    } catch (error) {
      this.error = errorText(error);
      return false;
    } finally {
      this.loading = false;
    }
  }
}
