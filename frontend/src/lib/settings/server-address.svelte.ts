import { modelsServer, saveModelsServer, saveServiceAddress, serviceAddresses, type ServiceName } from '$lib/commands/app';
import type { ModelsServer, ServerAddress } from '$lib/ipc/command-records';
import { codedError, errorText } from '$lib/ipc/errors';

export interface ServerAddressCommands<S extends ServerAddress> {
  get(): Promise<S>;
  set(address: string | null): Promise<S>;
}

export const modelServerCommands: ServerAddressCommands<ModelsServer> = { get: modelsServer, set: saveModelsServer };

/** One service's address out of the program's answer for both. */
export function serviceAddressCommands(service: ServiceName): ServerAddressCommands<ServerAddress> {
  return {
    get: () => serviceAddresses().then((all) => all[service]),
    set: (address) => saveServiceAddress(service, address).then((all) => all[service])
  };
}

/** How the last save ended: saved, an address the program refused (with its reason), or a failed write. */
export type ServerAddressSave = { kind: 'saved' } | { kind: 'invalid'; reason: string } | { kind: 'failed' };

/** A server's address in the settings: what is saved, and whether its variable overrides it. */
export class ServerAddressStore<S extends ServerAddress = ServerAddress> {
  status = $state.raw<S | null>(null);
  lastSave = $state.raw<ServerAddressSave | null>(null);
  saving = $state(false);

  readonly #commands: ServerAddressCommands<S>;

  constructor(commands: ServerAddressCommands<S>) {
    this.#commands = commands;
  }

  async refresh(): Promise<void> {
    this.status = await this.#commands.get();
  }

  /** The program checks the address; an empty one clears it. */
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
