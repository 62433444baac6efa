import { describe, expect, it, vi } from 'vitest';
import { CommandClient, CONNECTION_LOST, ipcUrl, type SocketLike } from './command-client';
import { ProgressChannel } from './progress-channel';
import type { BootSnapshot, ImportEvent } from './command-records';

/** A stand-in for the program's end of the socket. */
class FakeSocket implements SocketLike {
  binaryType = 'blob';
  sent: string[] = [];
  closed = false;
  onopen: ((event: unknown) => void) | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onclose: ((event: unknown) => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;

  send(data: string): void {
    this.sent.push(data);
  }
  close(): void {
    this.closed = true;
  }
  open(): void {
    this.onopen?.({});
  }
  receive(frame: unknown): void {
    this.onmessage?.({ data: JSON.stringify(frame) });
  }
  receiveBinary(bytes: number[]): void {
    this.onmessage?.({ data: new Uint8Array(bytes).buffer });
  }
  drop(): void {
    this.onerror?.({});
    this.onclose?.({});
  }
  calls(): Array<{ id: number; cmd: string; args: Record<string, unknown> }> {
    return this.sent.map((text) => JSON.parse(text));
  }
}

function connected() {
  const sockets: FakeSocket[] = [];
  const client = new CommandClient(() => {
    const socket = new FakeSocket();
    sockets.push(socket);
    return socket;
  });
  const socket = () => sockets[sockets.length - 1];
  return { client, sockets, socket };
}

describe('invoke', () => {
  it('sends calls queued while connecting once the socket opens, with null kept and undefined left out', () => {
    const { client, socket } = connected();
    void client.invoke('albums_assets_page', { limit: null, cursor: undefined, albumId: 'a' });
    expect(socket().sent).toEqual([]);
    socket().open();
    expect(socket().binaryType).toBe('arraybuffer');
    expect(socket().calls()).toEqual([{ id: 1, cmd: 'albums_assets_page', args: { limit: null, albumId: 'a' } }]);
  });

  it('matches answers to their calls by id, in whatever order they arrive', async () => {
    const { client, socket } = connected();
    const first = client.invoke('library_status');
    const second = client.invoke('performance_get');
    socket().open();
    const [a, b] = socket().calls();
    socket().receive({ id: b.id, ok: { mode: 'auto' } });
    socket().receive({ id: a.id, ok: null });
    socket().receive({ id: 999, ok: 'nobody asked' });
    await expect(first).resolves.toBeNull();
    await expect(second).resolves.toEqual({ mode: 'auto' });
  });

  it('rejects with the error value unchanged, string or object', async () => {
    const { client, socket } = connected();
    const text = client.invoke('library_root_open');
    const coded = client.invoke('map_resource', { path: '../x' });
    socket().open();
    const [a, b] = socket().calls();
    socket().receive({ id: a.id, error: 'no library is open' });
    socket().receive({ id: b.id, error: { code: 'invalid_path', message: 'bad path' } });
    await expect(text).rejects.toBe('no library is open');
    await expect(coded).rejects.toEqual({ code: 'invalid_path', message: 'bad path' });
  });

  it('answers raw bytes with the binary frame that follows the announcement', async () => {
    const { client, socket } = connected();
    const pixels = client.invoke('subject_mask', { id: 'x' });
    const json = client.invoke('library_status');
    socket().open();
    const [a, b] = socket().calls();
    socket().receive({ id: a.id, bytes: 3 });
    socket().receiveBinary([7, 8, 9]);
    socket().receive({ id: b.id, ok: 1 });
    const bytes = await pixels;
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect([...bytes]).toEqual([7, 8, 9]);
    await expect(json).resolves.toBe(1);
  });

  it.each([
    ['a binary frame of another length', (s: FakeSocket) => s.receiveBinary([1, 2]), 'the program announced 3 bytes but sent 2 bytes'],
    ['a text frame', (s: FakeSocket) => s.receive({ event: 'x' }), 'the program announced 3 bytes but sent text']
  ])('rejects a raw-byte answer followed by %s', async (_, follow, message) => {
    const { client, socket } = connected();
    const pixels = client.invoke('editor_source_rgba', { id: 'x', maxEdge: 64 });
    socket().open();
    socket().receive({ id: 1, bytes: 3 });
    follow(socket());
    await expect(pixels).rejects.toBe(message);
  });
});

describe('progress channels', () => {
  const step = (message: unknown) => String((message as { step?: string }).step);

  function streaming() {
    const env = connected();
    // The messages' shape is the command's business; these carry one text each.
    const channel = new ProgressChannel<ImportEvent>();
    const seen: string[] = [];
    channel.onmessage = (message) => seen.push(step(message));
    const done = env.client.invoke('import_paths', { paths: ['/a'], importerOffsetMinutes: 60, onEvent: channel });
    env.socket().open();
    return { ...env, channel, seen, done };
  }

  it('travel as a channel reference and deliver before the answer resolves', async () => {
    const { socket, channel, seen, done } = streaming();
    expect(socket().calls()[0].args.onEvent).toEqual({ channel: channel.id });
    const order: string[] = [];
    void done.then(() => order.push(`answer after ${seen.length}`));
    socket().receive({ channel: channel.id, index: 0, message: { step: 'scanning' } });
    socket().receive({ channel: channel.id, index: 1, message: { step: 'started' } });
    socket().receive({ channel: channel.id, end: 2 });
    socket().receive({ id: 1, ok: null });
    await done;
    expect(order).toEqual(['answer after 2']);
  });

  it('deliver out-of-order messages in index order and are released after the last', async () => {
    const { socket, channel, seen } = streaming();
    socket().receive({ channel: channel.id, index: 1, message: { step: 'b' } });
    expect(seen).toEqual([]);
    socket().receive({ channel: channel.id, index: 0, message: { step: 'a' } });
    expect(seen).toEqual(['a', 'b']);
    socket().receive({ channel: channel.id, end: 2 });
    socket().receive({ channel: channel.id, index: 2, message: { step: 'late' } });
    expect(seen).toEqual(['a', 'b']);
  });

  it('wait for a message that trails the end marker', () => {
    const { socket, channel, seen } = streaming();
    socket().receive({ channel: channel.id, index: 0, message: { step: 'a' } });
    socket().receive({ channel: channel.id, end: 2 });
    socket().receive({ channel: channel.id, index: 1, message: { step: 'b' } });
    socket().receive({ channel: channel.id, index: 2, message: { step: 'after the end' } });
    expect(seen).toEqual(['a', 'b']);
  });

  it('released by an end marker of 0 never call onmessage', () => {
    const { socket, channel, seen } = streaming();
    socket().receive({ channel: channel.id, end: 0 });
    socket().receive({ channel: channel.id, index: 0, message: { step: 'a' } });
    expect(seen).toEqual([]);
  });

  it('keep delivering after the answer while the command still streams', async () => {
    const { socket, channel, seen, done } = streaming();
    socket().receive({ id: 1, ok: null });
    await done;
    socket().receive({ channel: channel.id, index: 0, message: { step: 'snapshot' } });
    expect(seen).toEqual(['snapshot']);
  });

  it('survive a throwing handler', () => {
    const { socket, channel, seen } = streaming();
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    channel.onmessage = (message) => {
      seen.push(step(message));
      if (step(message) === 'a') throw new Error('boom');
    };
    socket().receive({ channel: channel.id, index: 0, message: { step: 'a' } });
    socket().receive({ channel: channel.id, index: 1, message: { step: 'b' } });
    expect(seen).toEqual(['a', 'b']);
    expect(error).toHaveBeenCalled();
    error.mockRestore();
  });
});

describe('events', () => {
  it('reach the listeners of their name until they unsubscribe; once fires once', () => {
    const { client, socket } = connected();
    const all: unknown[] = [];
    const first: unknown[] = [];
    const unlisten = client.listen('performance-changed', (e) => all.push(e.payload));
    client.once('performance-changed', (e) => first.push(e.payload));
    client.listen('menu:select-all', () => all.push('other'));
    socket().open();
    socket().receive({ event: 'performance-changed', payload: { mode: 'light' } });
    socket().receive({ event: 'performance-changed', payload: { mode: 'full' } });
    unlisten();
    socket().receive({ event: 'performance-changed', payload: { mode: 'auto' } });
    expect(all).toEqual([{ mode: 'light' }, { mode: 'full' }]);
    expect(first).toEqual([{ mode: 'light' }]);
  });

  it('are emitted as event frames, to every page or to one window', () => {
    const { client, socket } = connected();
    client.emit('ping', { n: 1 });
    client.emitTo('main', 'ping');
    socket().open();
    expect(socket().calls()).toEqual([
      { event: 'ping', payload: { n: 1 } },
      { event: 'ping', payload: null, target: 'main' }
    ]);
  });
});

describe('connection end', () => {
  it('rejects every open call once, drops its channels, and the next call reconnects', async () => {
    const { client, sockets, socket } = connected();
    const channel = new ProgressChannel<BootSnapshot>();
    const seen: BootSnapshot[] = [];
    channel.onmessage = (m) => seen.push(m);
    const waiting = client.invoke('boot_watch', { onEvent: channel });
    const queued = client.invoke('library_status');
    socket().drop();
    await expect(waiting).rejects.toBe(CONNECTION_LOST);
    await expect(queued).rejects.toBe(CONNECTION_LOST);

    const again = client.invoke('library_status');
    expect(sockets).toHaveLength(2);
    socket().open();
    expect(socket().calls().map((c) => c.cmd)).toEqual(['library_status']);
    socket().receive({ channel: channel.id, index: 0, message: 'stale' });
    socket().receive({ id: socket().calls()[0].id, ok: 'ready' });
    await expect(again).resolves.toBe('ready');
    expect(seen).toEqual([]);
  });

  it('ignores a late close of a replaced socket and keeps listeners for the new one', async () => {
    const { client, sockets, socket } = connected();
    const heard: unknown[] = [];
    client.listen('performance-changed', (e) => heard.push(e.payload));
    socket().open();
    const old = socket();
    old.drop();
    const call = client.invoke('performance_get');
    old.onclose?.({});
    socket().open();
    socket().receive({ event: 'performance-changed', payload: 'full' });
    socket().receive({ id: socket().calls()[0].id, ok: 'ok' });
    await expect(call).resolves.toBe('ok');
    expect(sockets).toHaveLength(2);
    expect(heard).toEqual(['full']);
  });

  it('rejects the calls when the socket cannot be made', async () => {
    const client = new CommandClient(() => {
      throw new Error('no page');
    });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    await expect(client.invoke('library_status')).rejects.toBe(CONNECTION_LOST);
    error.mockRestore();
  });
});

describe('ipcUrl', () => {
  it.each([
    [{ protocol: 'http:', host: '127.0.0.1:4123', search: '?token=a%2Bb' }, 'ws://127.0.0.1:4123/ipc?token=a%2Bb'],
    [{ protocol: 'http:', host: '127.0.0.1:4123', search: '' }, 'ws://127.0.0.1:4123/ipc'],
    [{ protocol: 'https:', host: 'h:1', search: '?x=1&token=t' }, 'wss://h:1/ipc?token=t']
  ])('builds the socket address of %o', (location, url) => {
    expect(ipcUrl(location)).toBe(url);
  });
});
