import { modelsServer, saveModelsServer } from '$lib/commands/app';
import type { ModelsServer } from '$lib/ipc/command-records';
import { codedError, errorText } from '$lib/ipc/errors';

export interface ModelServerCommands {
  get(): Promise<ModelsServer>;
  set(address: string | null): Promise<ModelsServer>;
}

const programCommands: ModelServerCommands = { get: modelsServer, set: saveModelsServer };

/** How the last save ended: saved, an address the program refused (with its reason), or a failed write. */
export type ModelServerSave = { kind: 'saved' } | { kind: 'invalid'; reason: string } | { kind: 'failed' };

/** The model server's address of the settings: what is saved, and whether the variable overrides it. */
export class ModelServerStore {
  status = $state.raw<ModelsServer | null>(null);
  lastSave = $state.raw<ModelServerSave | null>(null);
  saving = $state(false);

  readonly #commands: ModelServerCommands;

  constructor(commands: ModelServerCommands = programCommands) {
    this.#commands = commands;
  }

  async refresh(): Promise<void> {
    this.status = await this.#commands.get();
  }

  /** The program checks the address; an empty one goes back to the built-in server. */
  async save(text: string): Promise<void> {
    if (this.saving) return;
    this.saving = true;
    try {
      this.status = await this.#commands.set(text.trim() === '' ? null : text);
      this.lastSave = { kind: 'saved' };
    } catch (error) {
      const coded = codedError(error);
      this.lastSave =
        coded?.code === 'invalid_address' ? { kind: 'invalid', reason: coded.message ?? errorText(error) } : { kind: 'failed' };
    } finally {
      this.saving = false;
    }
  }

  /** Editing the field again puts the last save's line away. */
  edited(): void {
    this.lastSave = null;
  }
}
