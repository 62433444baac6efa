import { checkForUpdate, openWebAddress, type UpdateInfo } from '$lib/commands/app';
import { codedError } from '$lib/ipc/errors';
import { readText, writeText } from '$lib/storage/local-store';

const DISMISSED_KEY = 'quillory:update-dismissed-version';

export type UpdateState =
  | { kind: 'idle' }
  | { kind: 'checking' }
  | { kind: 'up_to_date'; currentVersion: string; downloadUrl: string }
  | { kind: 'available'; currentVersion: string; latestVersion: string; downloadUrl: string }
  | { kind: 'no_service' }
  | { kind: 'failed' };

export interface UpdateCommands {
  check(): Promise<UpdateInfo>;
  open(url: string): Promise<unknown>;
}

const programCommands: UpdateCommands = { check: checkForUpdate, open: openWebAddress };

/** The update check's answer and the version whose notice the user dismissed on this computer. */
export class UpdateStore {
  state = $state<UpdateState>({ kind: 'idle' });
  dismissedVersion = $state<string | null>(readText(DISMISSED_KEY));

  readonly #commands: UpdateCommands;

  constructor(commands: UpdateCommands = programCommands) {
    this.#commands = commands;
  }

  /** The update service's download page, once it answered; none while no service is set. */
  get downloadPage(): string | null {
    return this.state.kind === 'available' || this.state.kind === 'up_to_date' ? this.state.downloadUrl : null;
  }

  get shouldNotify(): boolean {
    return this.state.kind === 'available' && this.state.latestVersion !== this.dismissedVersion;
  }

  async check(): Promise<void> {
    if (this.state.kind === 'checking') return;
    this.state = { kind: 'checking' };
    try {
      const info = await this.#commands.check();
      this.state =
        info.kind === 'available'
          ? {
              kind: 'available',
              currentVersion: info.current_version,
              latestVersion: info.latest_version,
              downloadUrl: info.download_url
            }
          : { kind: 'up_to_date', currentVersion: info.current_version, downloadUrl: info.download_url };
    } catch (error) {
      this.state = codedError(error)?.code === 'no_service' ? { kind: 'no_service' } : { kind: 'failed' };
    }
  }

  dismiss(): void {
    if (this.state.kind !== 'available') return;
    this.dismissedVersion = this.state.latestVersion;
    writeText(DISMISSED_KEY, this.state.latestVersion);
  }

  async openDownloads(): Promise<void> {
    if (this.state.kind !== 'available') return;
    try {
      await this.#commands.open(this.state.downloadUrl);
    } catch (error) {
      console.error('[updates] could not open the download page', error);
    }
  }
}
