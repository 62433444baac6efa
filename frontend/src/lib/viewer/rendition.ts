// Photos the web view cannot decode (HEIC, TIFF, camera RAW, JPEG XL) are shown from a picture
// the program decodes at the size the stage shows them, instead of their 512-pixel thumbnail;
// zoomed past what that picture holds, a sharper one is asked for at the zoomed size.
import type { Size } from './zoom';
import { targetLongEdge } from './preload-size';

const UNDECODABLE = new Set(['image/heic', 'image/heif', 'image/tiff', 'image/x-raw', 'image/jxl']);
/** The program's largest rendition. */
const MAX_EDGE = 8192;
/** A zoom is followed once it has stood this long, so a wheel turn asks once, not every step. */
const SETTLE_MS = 200;

/** Whether the original is handed to the web view; other formats (AVIF among them) are tried and fall back on error. */
export function webViewDecodes(mime: string | null | undefined): boolean {
  return typeof mime !== 'string' || !UNDECODABLE.has(mime.toLowerCase());
}

function renditionPath(id: string, edge: number): string {
  return `/quillory-render/${encodeURIComponent(id)}?edge=${edge}`;
}

/** The program's picture of an asset at the long edge the stage shows it at, in device pixels, and that edge. */
export function renditionUrl(id: string, upright: Size, stage: Size, pixelRatio: number): { url: string; edge: number } {
  const edge = Math.min(MAX_EDGE, targetLongEdge(upright, stage, pixelRatio));
  return { url: renditionPath(id, edge), edge };
}

/**
 * Whether a picture that came for a long edge holds fewer pixels than were asked and than the
 * photo's recorded size: the program had no more (a RAW whose camera preview stands in).
 */
export function fewerThanAsked(picture: Size, asked: number, upright: Size): boolean {
  return Math.max(picture.width, picture.height) + 1 < Math.min(asked, Math.max(upright.width, upright.height));
}

/** The long edge the photo covers on the screen at a zoom scale, in device pixels: never more than its own. */
export function zoomedEdge(upright: Size, scale: number, pixelRatio: number): number {
  const long = Math.max(upright.width, upright.height);
  return Math.max(1, Math.min(MAX_EDGE, long, Math.round(long * scale * pixelRatio)));
}

/** Fetches a rendition and has it decoded, answering an address the image element shows at once. */
export type RenditionLoader = (path: string, signal: AbortSignal) => Promise<string>;

async function loadDecoded(path: string, signal: AbortSignal): Promise<string> {
  const response = await fetch(path, { signal });
  if (!response.ok) throw new Error(`${response.status} ${await response.text()}`);
  // Held as a blob: the program's answers are not cached, and the element must not ask again.
  const url = URL.createObjectURL(await response.blob());
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    return url;
  } catch (error) {
    URL.revokeObjectURL(url);
    throw error;
  }
}

/**
 * The sharper pictures of one shown photo. The picture shown stays until a sharper one has
 * arrived and decoded; a size already held or asked for is never asked again, so a failed ask
 * (the program's budget spent, say) leaves the current picture and is not repeated.
 */
export class RenditionSharpener {
  #held = 0;
  #asked = 0;
  #wanted = 0;
  #timer: ReturnType<typeof setTimeout> | null = null;
  #flight: AbortController | null = null;
  #shown: string | null = null;
  #disposed = false;

  constructor(
    private readonly id: string,
    private readonly upright: Size,
    private readonly onSharper: (url: string, edge: number) => void,
    private readonly load: RenditionLoader = loadDecoded,
    private readonly revoke: (url: string) => void = (url) => URL.revokeObjectURL(url)
  ) {}

  /** The long edge of the picture on screen, once it has loaded. */
  holding(edge: number): void {
    this.#held = Math.max(this.#held, edge);
    this.#asked = Math.max(this.#asked, edge);
  }

  /** The zoom changed: once it has stood, a sharper picture is asked when this one falls short. */
  zoomed(scale: number, pixelRatio: number): void {
    if (this.#disposed || this.#held === 0) return;
    if (this.#timer) clearTimeout(this.#timer);
    this.#timer = setTimeout(() => {
      this.#timer = null;
      this.#wanted = zoomedEdge(this.upright, scale, pixelRatio);
      this.#ask(this.#wanted);
    }, SETTLE_MS);
  }

  #ask(edge: number): void {
    // One ask at a time; the zoom is looked at again when it answers. A pixel's difference is
    // the rounding of the fitted size, not a zoom.
    if (edge <= this.#asked + 1 || this.#flight) return;
    this.#asked = edge;
    const flight = new AbortController();
    this.#flight = flight;
    this.load(renditionPath(this.id, edge), flight.signal).then(
      (url) => {
        this.#flight = null;
        if (this.#disposed) {
          this.revoke(url);
          return;
        }
        const previous = this.#shown;
        this.#shown = url;
        this.#held = Math.max(this.#held, edge);
        this.onSharper(url, edge);
        if (previous) this.revoke(previous);
        this.#ask(this.#wanted);
      },
      (error) => {
        this.#flight = null;
        if (!this.#disposed) console.warn('[viewer] no sharper picture of the photo', this.id, edge, error);
      }
    );
  }

  /** The photo is no longer shown: the ask in flight is dropped and the held picture let go. */
  dispose(): void {
    this.#disposed = true;
    if (this.#timer) clearTimeout(this.#timer);
    this.#flight?.abort();
    if (this.#shown) this.revoke(this.#shown);
    this.#shown = null;
  }
}
