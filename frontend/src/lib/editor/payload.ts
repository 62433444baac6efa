// The raw pixel answers of the editor's commands: width and height (unsigned 32-bit,
// little-endian), then the pixels row by row.

export interface SizedBytes {
  width: number;
  height: number;
  bytes: Uint8Array;
}

const HEADER = 8;

function sized(data: ArrayBuffer | Uint8Array, bytesPerPixel: number, what: string): SizedBytes {
  const all = data instanceof Uint8Array ? data : new Uint8Array(data);
  if (all.length < HEADER) throw new Error(`${what} payload shorter than its ${HEADER}-byte header`);
  const view = new DataView(all.buffer, all.byteOffset, all.byteLength);
  const width = view.getUint32(0, true);
  const height = view.getUint32(4, true);
  const expected = width * height * bytesPerPixel;
  const actual = all.length - HEADER;
  if (actual !== expected) throw new Error(`${what} payload is ${actual} bytes but ${width}x${height} needs ${expected}`);
  return { width, height, bytes: all.subarray(HEADER) };
}

export const rgbaPayload = (data: ArrayBuffer | Uint8Array) => sized(data, 4, 'RGBA source');
export const maskPayload = (data: ArrayBuffer | Uint8Array) => sized(data, 1, 'subject mask');
