// Select Subject's model on this computer: whether it can run, and its one-time download with
// progress, cancel and the coded failure of the last try.
import { modelDownloadCancel, subjectModelsDownload, subjectModelsStatus, type SubjectModelsInfo } from '$lib/commands/subject';
import { codedError, ProgressChannel } from '$lib/ipc';
import type { DownloadEvent } from '$lib/ipc/command-records';

export type DownloadFailure = 'network' | 'checksum' | 'disk';

export interface DownloadProgress {
  running: boolean;
  cancelling: boolean;
  doneBytes: number;
  totalBytes: number;
  failure: DownloadFailure | null;
}

/** The fraction downloaded, or null while nothing is expected yet or while cancelling. */
export function downloadFraction(progress: DownloadProgress): number | null {
  if (progress.cancelling || progress.totalBytes <= 0) return null;
  return Math.min(1, progress.doneBytes / progress.totalBytes);
}

/** The progress after one message of the download's channel; `files` keeps each file's bytes so far. */
export function downloadStep(progress: DownloadProgress, event: DownloadEvent, files: Map<string, number>): DownloadProgress {
  if (event.type === 'started') return { ...progress, totalBytes: Number(event.total_bytes ?? 0), doneBytes: 0 };
  if (event.type !== 'progress') return progress;
  files.set(String(event.file), Number(event.downloaded_bytes ?? 0));
  return { ...progress, doneBytes: [...files.values()].reduce((a, b) => a + b, 0) };
}

export interface SubjectCommands {
  status: () => Promise<SubjectModelsInfo>;
  download: (channel: ProgressChannel<DownloadEvent>) => Promise<null>;
  cancel: () => Promise<null>;
}

const defaultCommands: SubjectCommands = { status: subjectModelsStatus, download: subjectModelsDownload, cancel: modelDownloadCancel };

export class SubjectStore {
  info = $state.raw<SubjectModelsInfo | null>(null);
  download = $state<DownloadProgress>({ running: false, cancelling: false, doneBytes: 0, totalBytes: 0, failure: null });
  readonly #commands: SubjectCommands;

  constructor(commands: SubjectCommands = defaultCommands) {
    this.#commands = commands;
  }

  get canDetect(): boolean {
    return this.info?.will_segment === true;
  }
  get needsSetup(): boolean {
    return this.info?.backend === 'onnx' && !this.info.will_segment;
  }

  async refresh(): Promise<void> {
    try {
      this.info = await this.#commands.status();
    } catch (error) {
      console.error('[subject] status failed', error);
    }
  }

  async startDownload(): Promise<void> {
    if (this.download.running) return;
    this.download = { running: true, cancelling: false, doneBytes: 0, totalBytes: 0, failure: null };
    const files = new Map<string, number>();
    const channel = new ProgressChannel<DownloadEvent>();
    channel.onmessage = (event) => (this.download = downloadStep(this.download, event, files));
    let failure: DownloadFailure | null = null;
    try {
      await this.#commands.download(channel);
    } catch (error) {
      const code = codedError(error)?.code;
      if (code === 'network' || code === 'checksum' || code === 'disk') failure = code;
    }
    this.download = { running: false, cancelling: false, doneBytes: 0, totalBytes: 0, failure };
    await this.refresh();
  }

  async cancelDownload(): Promise<void> {
    if (!this.download.running || this.download.cancelling) return;
    this.download = { ...this.download, cancelling: true };
    try {
      await this.#commands.cancel();
    } catch (error) {
      this.download = { ...this.download, cancelling: false };
      console.error('[subject] cancel failed', error);
    }
  }
}
