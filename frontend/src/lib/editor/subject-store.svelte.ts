// Select Subject's model on this computer: whether it can run, and its one-time download.
import { modelDownloadCancel, subjectModelsDownload, subjectModelsStatus, type SubjectModelsInfo } from '$lib/commands/subject';
import { ModelDownload } from '$lib/downloads/model-download.svelte';
import type { DownloadEvent } from '$lib/ipc/command-records';

export interface SubjectCommands {
  status: () => Promise<SubjectModelsInfo>;
  download: (onEvent: (event: DownloadEvent) => void) => Promise<unknown>;
  cancel: () => Promise<unknown>;
}

const defaultCommands: SubjectCommands = { status: subjectModelsStatus, download: subjectModelsDownload, cancel: modelDownloadCancel };

export class SubjectStore {
  info = $state.raw<SubjectModelsInfo | null>(null);
  readonly download: ModelDownload;
  readonly #commands: SubjectCommands;

  constructor(commands: SubjectCommands = defaultCommands) {
    this.#commands = commands;
    this.download = new ModelDownload((onEvent) => commands.download(onEvent), () => commands.cancel());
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

  /** Reads the model status again once the download succeeded; false when it did not. */
  install(): Promise<boolean> {
    return this.download.download(() => this.refresh());
  }
}
