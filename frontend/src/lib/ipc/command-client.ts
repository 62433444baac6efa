import type { ArgsParameter, CommandName, CommandResult } from './command-map';
import { ProgressChannel } from './progress-channel';

/** What the client needs of a WebSocket (the browser's, or a test's stand-in). */
export interface SocketLike {
  binaryType: string;
  send(data: string): void;
  close(): void;
  onopen: ((event: unknown) => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  onclose: ((event: unknown) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

export type SocketFactory = () => SocketLike;

export interface ShellEvent<T = unknown> {
  event: string;
  payload: T;
}

export type EventHandler<T = unknown> = (event: ShellEvent<T>) => void;

/** The rejection of every call still unanswered when the connection ends. */
export const CONNECTION_LOST = 'the connection to the Quillory program was lost';

interface PendingCall {
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
}

type Frame = Record<string, unknown>;

/**
 * The page's one connection to the program. Calls, channel messages and events share one
 * WebSocket, so a command's messages arrive before its answer. There is no timeout and no retry:
 * a call resolves or rejects once, and the calls still open when the connection ends reject with
 * `CONNECTION_LOST`; the next call opens a new connection.
 */
export class CommandClient {
  readonly #connect: SocketFactory;
  #socket: SocketLike | null = null;
  #open = false;
  #outbox: string[] = [];
  #nextId = 1;
  readonly #calls = new Map<number, PendingCall>();
  readonly #channels = new Map<number, ProgressChannel<unknown>>();
  readonly #listeners = new Map<string, Set<EventHandler>>();
  #awaitingBytes: { id: number; length: number } | null = null;

  constructor(connect: SocketFactory) {
    this.#connect = connect;
  }

  /** Calls a command with one object of camelCase arguments; undefined values are left out. */
  invoke<K extends CommandName>(cmd: K, ...given: ArgsParameter<K>): Promise<CommandResult<K>> {
    const args = given[0] ?? {};
    const id = this.#nextId++;
    let text: string;
    try {
      text = JSON.stringify({ id, cmd, args });
    } catch (error) {
      return Promise.reject(`the arguments of ${cmd} cannot be sent: ${String(error)}`);
    }
    return new Promise<CommandResult<K>>((resolve, reject) => {
      this.#calls.set(id, { resolve: resolve as (value: unknown) => void, reject });
      for (const channel of channelsIn(args)) this.#register(channel);
      this.#send(text);
    });
  }

  /** Subscribes to a named event of the program; the returned function unsubscribes. */
  listen<T = unknown>(event: string, handler: EventHandler<T>): () => void {
    let handlers = this.#listeners.get(event);
    if (!handlers) this.#listeners.set(event, (handlers = new Set()));
    const entry = handler as EventHandler;
    handlers.add(entry);
    this.#ensureSocket();
    return () => {
      handlers.delete(entry);
      if (handlers.size === 0 && this.#listeners.get(event) === handlers) this.#listeners.delete(event);
    };
  }

  /** Like `listen`, but unsubscribes after the first delivery. */
  once<T = unknown>(event: string, handler: EventHandler<T>): () => void {
    const unlisten = this.listen<T>(event, (delivered) => {
      unlisten();
      handler(delivered);
    });
    return unlisten;
  }

  /** Sends an event to the program, for every page. */
  emit(event: string, payload: unknown = null): void {
    this.#send(JSON.stringify({ event, payload }));
  }

  /** Sends an event to the program, for the page of one window ("main" or "splash"). */
  emitTo(target: string, event: string, payload: unknown = null): void {
    this.#send(JSON.stringify({ event, payload, target }));
  }

  #register(channel: ProgressChannel<unknown>): void {
    this.#channels.set(channel.id, channel);
    channel.attach(() => {
      if (this.#channels.get(channel.id) === channel) this.#channels.delete(channel.id);
    });
  }

  #send(text: string): void {
    this.#ensureSocket();
    if (this.#open && this.#socket) this.#socket.send(text);
    else this.#outbox.push(text);
  }

  #ensureSocket(): void {
    if (this.#socket) return;
    let socket: SocketLike;
    try {
      socket = this.#connect();
    } catch (error) {
      console.error('[ipc] could not connect to the program', error);
      this.#closed();
      return;
    }
    this.#socket = socket;
    socket.binaryType = 'arraybuffer';
    socket.onopen = () => {
      if (this.#socket !== socket) return;
      this.#open = true;
      const waiting = this.#outbox;
      this.#outbox = [];
      for (const text of waiting) socket.send(text);
    };
    socket.onmessage = (event) => {
      if (this.#socket === socket) this.#receive(event.data);
    };
    socket.onclose = () => {
      if (this.#socket === socket) this.#closed();
    };
    // An error is always followed by a close, which does the clean-up.
    socket.onerror = () => {};
  }

  #closed(): void {
    this.#socket = null;
    this.#open = false;
    this.#outbox = [];
    this.#awaitingBytes = null;
    this.#channels.clear();
    const calls = [...this.#calls.values()];
    this.#calls.clear();
    for (const call of calls) call.reject(CONNECTION_LOST);
  }

  #receive(data: unknown): void {
    if (typeof data !== 'string') {
      this.#receiveBytes(data);
      return;
    }
    if (this.#awaitingBytes) {
      const { id, length } = this.#awaitingBytes;
      this.#awaitingBytes = null;
      this.#settle(id, (call) => call.reject(`the program announced ${length} bytes but sent text`));
    }
    let frame: unknown;
    try {
      frame = JSON.parse(data);
    } catch {
      console.error('[ipc] the program sent a frame that is not JSON');
      return;
    }
    if (typeof frame !== 'object' || frame === null || Array.isArray(frame)) return;
    this.#dispatch(frame as Frame);
  }

  #receiveBytes(data: unknown): void {
    const expected = this.#awaitingBytes;
    if (!expected) return;
    this.#awaitingBytes = null;
    const bytes = asBytes(data);
    this.#settle(expected.id, (call) => {
      if (bytes && bytes.byteLength === expected.length) call.resolve(bytes);
      else
        call.reject(
          `the program announced ${expected.length} bytes but sent ${bytes ? bytes.byteLength : 'no'} bytes`
        );
    });
  }

  #dispatch(frame: Frame): void {
    if (typeof frame.id === 'number') {
      const id = frame.id;
      if ('bytes' in frame) {
        if (this.#calls.has(id)) this.#awaitingBytes = { id, length: Number(frame.bytes) };
      } else if ('error' in frame) {
        this.#settle(id, (call) => call.reject(frame.error));
      } else {
        this.#settle(id, (call) => call.resolve(frame.ok ?? null));
      }
    } else if (typeof frame.channel === 'number') {
      const channel = this.#channels.get(frame.channel);
      if (!channel) return;
      guarded('channel', () => {
        if (typeof frame.end === 'number') channel.end(frame.end);
        else if (typeof frame.index === 'number') channel.deliver(frame.index, frame.message);
      });
    } else if (typeof frame.event === 'string') {
      const handlers = this.#listeners.get(frame.event);
      if (!handlers) return;
      const event: ShellEvent = { event: frame.event, payload: frame.payload ?? null };
      for (const handler of [...handlers]) guarded('event', () => handler(event));
    }
  }

  #settle(id: number, action: (call: PendingCall) => void): void {
    const call = this.#calls.get(id);
    if (!call) return;
    this.#calls.delete(id);
    action(call);
  }
}

/** The page's socket address: the same origin, with the secret token of the page's start URL. */
export function ipcUrl(location: { protocol: string; host: string; search: string }): string {
  const scheme = location.protocol === 'https:' ? 'wss' : 'ws';
  const token = new URLSearchParams(location.search).get('token');
  const query = token ? `?token=${encodeURIComponent(token)}` : '';
  return `${scheme}://${location.host}/ipc${query}`;
}

function channelsIn(value: unknown, found: ProgressChannel<unknown>[] = []): ProgressChannel<unknown>[] {
  if (value instanceof ProgressChannel) found.push(value);
  else if (Array.isArray(value)) for (const item of value) channelsIn(item, found);
  else if (typeof value === 'object' && value !== null && !ArrayBuffer.isView(value))
    for (const item of Object.values(value)) channelsIn(item, found);
  return found;
}

function asBytes(data: unknown): Uint8Array | null {
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  return null;
}

// A handler's own failure must not stop the frames after it.
function guarded(area: string, action: () => void): void {
  try {
    action();
  } catch (error) {
    console.error(`[ipc] a ${area} handler failed`, error);
  }
}
