// The floor of a call through the page's socket: a WebSocket server that does no work and answers
// every call with one fixed answer text, framed as the program frames its answers. Timed from a
// page of the same browser, it shows what the browser's socket and the page's parse cost alone.
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';

const HANDSHAKE_GUID = '258EAFA5-E914-47DA-95CA-C5AB0DC85B11';

function textFrame(payload) {
  const length = payload.length;
  let head;
  if (length < 126) {
    head = Buffer.from([0x81, length]);
  } else if (length < 65536) {
    head = Buffer.alloc(4);
    head[1] = 126;
    head.writeUInt16BE(length, 2);
  } else {
    head = Buffer.alloc(10);
    head[1] = 127;
    head.writeBigUInt64BE(BigInt(length), 2);
  }
  head[0] = 0x81;
  return Buffer.concat([head, payload]);
}

// The client frames complete at the start of `buffer` (a page's frames are masked), and the bytes
// left after them.
function clientFrames(buffer) {
  const frames = [];
  let at = 0;
  for (;;) {
    if (buffer.length - at < 2) break;
    const opcode = buffer[at] & 0x0f;
    let length = buffer[at + 1] & 0x7f;
    let offset = at + 2;
    if (length === 126) {
      if (buffer.length - at < 4) break;
      length = buffer.readUInt16BE(at + 2);
      offset = at + 4;
    } else if (length === 127) {
      if (buffer.length - at < 10) break;
      length = Number(buffer.readBigUInt64BE(at + 2));
      offset = at + 10;
    }
    if (buffer.length < offset + 4 + length) break;
    const mask = buffer.subarray(offset, offset + 4);
    const payload = Buffer.from(buffer.subarray(offset + 4, offset + 4 + length));
    for (let i = 0; i < payload.length; i++) payload[i] ^= mask[i % 4];
    frames.push({ opcode, payload });
    at = offset + 4 + length;
  }
  return { frames, rest: buffer.subarray(at) };
}

/** Starts the server on a loopback port; every call `{"id":N,…}` is answered `{"id":N,"ok":<answer>}`.
 * Resolves with the page address to open (the command client of a page there connects to the
 * socket of its own origin) and `close`. */
export async function startReplaySocket(answerText) {
  const answer = Buffer.from(answerText);
  const sockets = new Set();
  const server = createServer((request, response) => {
    response.setHeader('content-type', 'text/html');
    response.end('<!doctype html><title>replay</title>');
  });
  server.on('upgrade', (request, socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
    socket.on('error', () => socket.destroy());
    const accept = createHash('sha1')
      .update(request.headers['sec-websocket-key'] + HANDSHAKE_GUID)
      .digest('base64');
    socket.write(
      `HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`
    );
    socket.setNoDelay(true);
    let pending = Buffer.alloc(0);
    socket.on('data', (data) => {
      const { frames, rest } = clientFrames(Buffer.concat([pending, data]));
      pending = rest;
      for (const { opcode, payload } of frames) {
        if (opcode === 0x8) {
          socket.end();
          return;
        }
        if (opcode !== 0x1) continue;
        const { id } = JSON.parse(payload.toString());
        socket.write(textFrame(Buffer.concat([Buffer.from(`{"id":${id},"ok":`), answer, Buffer.from('}')])));
      }
    });
  });
  await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
  const { port } = server.address();
  return {
    page: `http://127.0.0.1:${port}/`,
    close: () =>
      new Promise((closed) => {
        for (const socket of sockets) socket.destroy();
        server.close(closed);
      })
  };
}
