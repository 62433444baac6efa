import { invoke } from '$lib/ipc';
import type { ShareStatus } from '$lib/ipc/command-records';
import { PageVisibility, VisibilityPoller } from './page-visibility';

export const SYNC_POLL_MS = 5000;

/** What the interface reloads when other computers' changes have arrived. */
export interface RemoteChangeHooks {
  /** Runs first, all together; `notifyRemoteChange` runs once they have settled. */
  reloads: (() => Promise<unknown> | void)[];
  notifyRemoteChange: () => void;
}

/** The library's share status, polled while the window is visible. */
export class SyncStatusStore {
  status = $state.raw<ShareStatus | null>(null);
  readAtMs = $state(0);
  readonly poll: VisibilityPoller;
  hooks: RemoteChangeHooks = { reloads: [], notifyRemoteChange() {} };

  readonly #read: () => Promise<ShareStatus>;
  readonly #now: () => number;

  constructor(
    read: () => Promise<ShareStatus> = () => invoke('library_sync_status'),
    visibility: PageVisibility = new PageVisibility(),
    now: () => number = Date.now
  ) {
    this.#read = read;
    this.#now = now;
    this.poll = new VisibilityPoller(() => void this.refresh(), SYNC_POLL_MS, visibility);
  }

  watch(): () => void {
    return this.poll.watch();
  }

  async refresh(): Promise<void> {
    let next: ShareStatus;
    try {
      next = await this.#read();
    } catch {
      return;
    }
    const previous = this.status;
    this.status = next;
    this.readAtMs = this.#now();
    if (previous !== null && next.remote_changes > previous.remote_changes) {
      await Promise.allSettled(this.hooks.reloads.map((reload) => reload()));
      this.hooks.notifyRemoteChange();
    }
  }

  /** The banner shows while the library folder cannot be reached. */
  get offline(): boolean {
    return this.status?.link === 'offline' || this.status?.link === 'draining';
  }
}

/** Scans of a library on a share wait while its folder does not answer. */
export function scansWaitForShare(status: ShareStatus | null): boolean {
  return status?.volume_kind === 'network' && (status.link === 'unanswered' || status.link === 'offline');
}

/**
 * The shared-folder line: a share that failed, a pull that failed and a scan that failed or waits
 * first, then waiting changes, else how long ago the last sync was.
 */
export function sharedFolderText(status: ShareStatus, readAtMs: number): { key: string; count?: number } {
  if (status.share_error !== null) return { key: 'settings.sync.shareFailed' };
  if (status.pull_error !== null) return { key: 'settings.sync.pullFailed' };
  if (status.scan_error !== null) return { key: scansWaitForShare(status) ? 'settings.sync.scansWait' : 'settings.sync.scanFailed' };
  if (status.waiting_changes > 0) return { key: 'settings.sync.waiting', count: status.waiting_changes };
  if (status.synced_at_ms === null) return { key: 'settings.sync.notYet' };
  const minutes = Math.floor((readAtMs - status.synced_at_ms) / 60_000);
  if (minutes < 1) return { key: 'settings.sync.justNow' };
  if (minutes < 60) return { key: 'settings.sync.minutesAgo', count: minutes };
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return { key: 'settings.sync.hoursAgo', count: hours };
  return { key: 'settings.sync.daysAgo', count: Math.floor(hours / 24) };
}
