import {
  crashReportingStatus,
  dismissCrashReportingPrompt,
  setCrashReporting,
  type CrashReportingStatus
} from '$lib/commands/app';

export interface CrashReportingCommands {
  get(): Promise<CrashReportingStatus>;
  set(enabled: boolean): Promise<CrashReportingStatus>;
  dismiss(): Promise<CrashReportingStatus>;
}

const programCommands: CrashReportingCommands = {
  get: crashReportingStatus,
  set: setCrashReporting,
  dismiss: dismissCrashReportingPrompt
};

/** Whether crash reports may be sent, and whether the user was asked yet (kept by the program). */
export class CrashReportingStore {
  loaded = $state(false);
  optIn = $state(false);
  prompted = $state(false);
  /** Whether a crash-report service is set: with none, nothing is offered and nothing is sent. */
  serviceSet = $state(false);

  readonly #commands: CrashReportingCommands;

  constructor(commands: CrashReportingCommands = programCommands) {
    this.#commands = commands;
  }

  get shouldPrompt(): boolean {
    return this.loaded && this.serviceSet && !this.prompted;
  }

  async load(): Promise<void> {
    try {
      this.#copy(await this.#commands.get());
      this.loaded = true;
    } catch (error) {
      console.error('[crash-reporting] load failed', error);
    }
  }

  async setOptIn(value: boolean): Promise<void> {
    const previous = { optIn: this.optIn, prompted: this.prompted };
    this.optIn = value;
    this.prompted = true;
    try {
      this.#copy(await this.#commands.set(value));
    } catch (error) {
      console.error('[crash-reporting] saving the choice failed', error);
      this.optIn = previous.optIn;
      this.prompted = previous.prompted;
    }
  }

  async dismissPrompt(): Promise<void> {
    const previous = this.prompted;
    this.prompted = true;
    try {
      this.#copy(await this.#commands.dismiss());
    } catch (error) {
      console.error('[crash-reporting] dismissing the prompt failed', error);
      this.prompted = previous;
    }
  }

  #copy(status: CrashReportingStatus): void {
    this.optIn = status.opt_in;
    this.prompted = status.prompted;
    this.serviceSet = status.service_set;
  }
}
