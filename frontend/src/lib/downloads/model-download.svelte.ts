import { invoke } from '$lib/ipc';
import { progressText } from '$lib/activity/activity-logic';
import type { DownloadEvent, DownloadFailureCode, ServerAddress } from '$lib/ipc/command-records';
import { codedError, errorText } from '$lib/ipc/errors';
import { requestCancel } from '$lib/stores/cancel-request';

type Translate = Parameters<typeof progressText>[1];

export interface DownloadFailure {
  code: DownloadFailureCode;
  file: string;
  message: string;
  /** The error status the model server answered with; null when it was not reached. */
  httpStatus: number | null;
}

export interface DownloadFile {
  file: string;
  downloadedBytes: number;
  totalBytes: number;
  done: boolean;
  skipped: boolean;
}

/** Runs the download command, handing it the function that takes each progress message. */
export type DownloadStart = (onEvent: (event: DownloadEvent) => void) => Promise<unknown>;

const CODES: readonly DownloadFailureCode[] = ['network', 'checksum', 'disk', 'cancelled'];

/** The failure a download command rejected with, as the screens show it. */
export function downloadFailure(error: unknown): DownloadFailure {
  const coded = codedError(error);
  if (coded && (CODES as readonly string[]).includes(coded.code)) {
    return {
      code: coded.code as DownloadFailureCode,
      file: coded.file ?? '',
      message: coded.message ?? '',
      httpStatus: coded.http_status ?? null
    };
  }
  return { code: 'network', file: '', message: errorText(error), httpStatus: null };
}

/** The download of one kind of model (or of the offline world map), with its progress by file. */
export class ModelDownload {
  running = $state(false);
  cancelling = $state(false);
  finished = $state(false);
  lastError = $state.raw<DownloadFailure | null>(null);
  files = $state.raw<DownloadFile[]>([]);
  totalBytes = $state(0);

  readonly #start: DownloadStart;
  readonly #cancel: () => Promise<unknown>;

  constructor(start: DownloadStart, cancel: () => Promise<unknown> = () => invoke('job_cancel', { kind: 'model_download' })) {
    this.#start = start;
    this.#cancel = cancel;
  }

  get downloadedBytes(): number {
    return this.files.reduce((sum, f) => sum + (f.done ? Math.max(f.downloadedBytes, f.totalBytes) : f.downloadedBytes), 0);
  }

  get expectedBytes(): number {
    return this.totalBytes > 0 ? this.totalBytes : this.files.reduce((sum, f) => sum + f.totalBytes, 0);
  }

  get percent(): number {
    if (this.files.length === 0) return 0;
    const expected = this.expectedBytes;
    if (expected <= 0) return this.files.every((f) => f.done) ? 100 : 0;
    return Math.min(100, Math.round((this.downloadedBytes / expected) * 100));
  }

  /** False when one already runs or this one did not succeed. */
  async download(onComplete?: () => unknown): Promise<boolean> {
    if (this.running) return false;
    this.running = true;
    this.finished = false;
    this.lastError = null;
    this.files = [];
    this.totalBytes = 0;
    let failedEvent: DownloadFailure | null = null;
    try {
      await this.#start((event) => {
        if (event.type === 'failed') failedEvent = failedEventFailure(event);
        this.#apply(event);
      });
      void onComplete?.();
      return true;
    } catch (error) {
      const failure = failedEvent ?? downloadFailure(error);
      if (failure.code !== 'cancelled') this.lastError = failure;
      return false;
    } finally {
      this.running = false;
      this.cancelling = false;
    }
  }

  cancel(): Promise<void> {
    return requestCancel(this, this.running, () => this.#cancel());
  }

  #apply(event: DownloadEvent): void {
    switch (event.type) {
      case 'started':
        this.totalBytes = event.total_bytes;
        break;
      case 'progress':
        this.#updateFile(event.file, (f) => ({ ...f, downloadedBytes: event.downloaded_bytes, totalBytes: event.total_bytes }));
        break;
      case 'file_done':
        this.#updateFile(event.file, (f) => ({ ...f, done: true, skipped: event.skipped }));
        break;
      case 'failed':
        this.lastError = failedEventFailure(event);
        break;
      case 'finished':
        this.finished = true;
        break;
    }
  }

  #updateFile(file: string, change: (f: DownloadFile) => DownloadFile): void {
    const known = this.files.some((f) => f.file === file);
    const base: DownloadFile = { file, downloadedBytes: 0, totalBytes: 0, done: false, skipped: false };
    this.files = known ? this.files.map((f) => (f.file === file ? change(f) : f)) : [...this.files, change(base)];
  }
}

/** "12 MB of 63 MB · 19%": the amounts of a download, then its whole percent; empty without a total. */
export function downloadProgressText(download: ModelDownload, t: Translate): string {
  const expected = download.expectedBytes;
  const done = download.downloadedBytes;
  return progressText(
    {
      kind: 'modelDownload',
      state: 'running',
      done: Math.min(done, Math.max(expected, 0)),
      total: expected,
      fraction: expected > 0 ? Math.min(1, done / expected) : null,
      unit: 'bytes',
      cancellable: true
    },
    t
  );
}

function failedEventFailure(event: Extract<DownloadEvent, { type: 'failed' }>): DownloadFailure {
  return { code: event.code, file: event.file, message: event.message, httpStatus: event.http_status ?? null };
}

const FAILURE_KEYS: Partial<Record<DownloadFailureCode, string>> = {
  network: 'people.setup.download.error.network',
  disk: 'people.setup.download.error.disk'
};

/**
 * What a failed download shows: what happened and what to do, in the interface's language, and
 * under it the program's own reason (the address and the answer). Null for a cancelled one. A
 * server that answered with an error status (a mirror without the file) is told apart from one
 * that could not be reached, and both from no server set up at all; `server` (the model server
 * setting, when known) says which address the download used.
 */
export function downloadFailureText(
  failure: DownloadFailure | null,
  t: (key: string, values?: Record<string, string | number>) => string,
  server: ServerAddress | null = null
): { text: string; detail: string } | null {
  if (failure === null) return null;
  if (failure.code === 'checksum') {
    return { text: t('people.setup.download.error.checksum', { file: failure.file }), detail: failure.message };
  }
  if (failure.code === 'network' && failure.httpStatus !== null) {
    const values = { status: failure.httpStatus, file: failure.file };
    return {
      text:
        server?.environment != null
          ? t('people.setup.download.error.answeredEnvironment', { ...values, address: server.environment })
          : t('people.setup.download.error.answered', values),
      detail: failure.message
    };
  }
  if (failure.code === 'network' && server !== null && server.address === null && server.environment === null) {
    return { text: t('people.setup.download.error.noServer'), detail: failure.message };
  }
  const key = FAILURE_KEYS[failure.code];
  return key === undefined ? null : { text: t(key), detail: failure.message };
}
