import { ModelDownload } from '$lib/downloads/model-download.svelte';
import type { DownloadEvent, ScanEvent } from '$lib/ipc/command-records';
import { LibraryScan } from './library-scan.svelte';

export interface FeatureCommands<Status> {
  status(): Promise<Status>;
  scan(onEvent: (event: ScanEvent) => void, importedSinceUnixMs: number | null): Promise<unknown>;
  cancelScan(): Promise<unknown>;
  /** Stops the running model download; the program's own cancel when left out. */
  cancelDownload?(): Promise<unknown>;
}

/**
 * What text recognition and tagging share: the status, the models' download and the library
 * scan, which also runs by itself after an import or a reconcile.
 */
export abstract class MlFeatureStore<Status> {
  status = $state.raw<Status | null>(null);
  readonly download: ModelDownload;
  readonly scan: LibraryScan;

  readonly #readStatus: () => Promise<Status>;

  constructor(commands: FeatureCommands<Status>) {
    this.#readStatus = () => commands.status();
    this.download = new ModelDownload((onEvent) => this.startDownload(onEvent), commands.cancelDownload);
    this.scan = new LibraryScan({
      start: (onEvent, since) => commands.scan(onEvent, since),
      cancel: () => commands.cancelScan(),
      ready: () => (this.status === null ? null : this.modelsReady(this.status)),
      refresh: () => this.refresh(),
      clearViewerCache: () => this.clearViewerCache()
    });
  }

  /** Runs the download command of this feature's models. */
  protected abstract startDownload(onEvent: (event: DownloadEvent) => void): Promise<unknown>;
  /** Whether the scan can run with what the status says is installed. */
  protected abstract modelsReady(status: Status): boolean;
  /** Forgets what the viewer read of single assets, which a scan may change. */
  protected abstract clearViewerCache(): void;

  async refresh(): Promise<void> {
    this.status = await this.#readStatus();
  }

  /** The download with a status read when it succeeded; false while one runs or when it failed. */
  protected installWithRefresh(): Promise<boolean> {
    if (this.download.running) return Promise.resolve(false);
    return this.download.download(() => this.refresh().catch(() => {}));
  }

  applyScanEvent(event: ScanEvent): void {
    this.scan.applyEvent(event);
  }

  /** Without a since-time it scans everything still waiting. */
  runScan(importedSinceUnixMs?: number): Promise<void> {
    return this.scan.run(importedSinceUnixMs ?? null);
  }

  cancelScan(): Promise<void> {
    return this.scan.cancel();
  }

  /** After an import or a reconcile that began at `sinceUnixMs`, when the models are installed. */
  scanNewImports(sinceUnixMs: number): Promise<void> {
    return this.scan.runNew(sinceUnixMs);
  }
}
