import { CommandClient, ipcUrl, type EventHandler, type SocketLike } from './command-client';
import type { ArgsParameter, CommandName, CommandResult } from './command-map';

export { CommandClient, CONNECTION_LOST, ipcUrl } from './command-client';
export type { EventHandler, ShellEvent, SocketFactory, SocketLike } from './command-client';
export { channelTo, ProgressChannel } from './progress-channel';
export type { CommandArgs, CommandMap, CommandName, CommandResult } from './command-map';
export { fileUrl, type FileProtocol } from './file-url';
export { codedError, errorText, type CodedError } from './errors';

// Read once at start: the page's start URL carries its secret token, and the router may change
// the address later.
const address =
  typeof location === 'undefined'
    ? null
    : { protocol: location.protocol, host: location.host, search: location.search };

const client = new CommandClient(() => {
  if (!address) throw new Error('the command client runs only in a page');
  // The browser's handlers take its own event types; the client reads only `data` of them.
  return new WebSocket(ipcUrl(address)) as unknown as SocketLike;
});

export function invoke<K extends CommandName>(cmd: K, ...args: ArgsParameter<K>): Promise<CommandResult<K>> {
  return client.invoke(cmd, ...args);
}

export function listen<T = unknown>(event: string, handler: EventHandler<T>): () => void {
  return client.listen(event, handler);
}

export function once<T = unknown>(event: string, handler: EventHandler<T>): () => void {
  return client.once(event, handler);
}

export function emit(event: string, payload: unknown = null): void {
  client.emit(event, payload);
}

export function emitTo(target: string, event: string, payload: unknown = null): void {
  client.emitTo(target, event, payload);
}

/** The program's version, through the shell's own application information. */
export function appVersion(): Promise<string> {
  return client.invoke('app:version');
}

/** The current offset of the computer's clock in minutes east of UTC, read at each call. */
export function currentOffsetMinutes(): number {
  return -new Date().getTimezoneOffset();
}
