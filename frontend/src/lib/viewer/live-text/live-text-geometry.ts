// Where each recognised line lies over the photo, on the photo's natural pixel grid: the
// selectable text boxes, the dimmer with a bright hole per line, and the copied text rebuilt
// from the geometry of the selected pieces.

export interface OcrLine {
  quad: number[]; // TL, TR, BR, BL, each x then y, in source pixels
  text: string;
  confidence: number;
}

export interface OcrResult {
  source_w: number;
  source_h: number;
  lines: OcrLine[];
}

export interface LineBox {
  left: number;
  top: number;
  width: number;
  height: number;
  angle: number; // degrees
  fontSize: number;
}

interface Point {
  x: number;
  y: number;
}

function corners(quad: number[], k: number): [Point, Point, Point, Point] {
  const at = (i: number): Point => ({ x: quad[2 * i] * k, y: quad[2 * i + 1] * k });
  return [at(0), at(1), at(2), at(3)];
}

const distance = (a: Point, b: Point) => Math.hypot(b.x - a.x, b.y - a.y);

/** The factor from source pixels to the photo's natural pixels. */
export function sourceScale(naturalWidth: number, result: OcrResult): number {
  return result.source_w > 0 ? naturalWidth / result.source_w : 1;
}

export function lineBox(line: OcrLine, k: number): LineBox {
  const [tl, tr, br, bl] = corners(line.quad, k);
  const width = (distance(tl, tr) + distance(bl, br)) / 2;
  const height = (distance(tl, bl) + distance(tr, br)) / 2;
  return {
    left: tl.x,
    top: tl.y,
    width,
    height,
    angle: (Math.atan2(tr.y - tl.y, tr.x - tl.x) * 180) / Math.PI,
    fontSize: 0.9 * height
  };
}

const two = (value: number) => Math.round(value * 100) / 100;

/** An even-odd path: the whole photo, with each line's quadrilateral (widened) as a hole. */
export function dimmerPath(naturalWidth: number, naturalHeight: number, result: OcrResult | null): string {
  let path = `M0 0H${naturalWidth}V${naturalHeight}H0Z`;
  if (!result) return path;
  const k = sourceScale(naturalWidth, result);
  for (const line of result.lines) {
    const [tl, tr, br, bl] = corners(line.quad, k);
    const f = 0.12 * distance(tl, bl);
    const across = distance(tl, tr);
    const down = distance(tl, bl);
    const u = across > 0 ? { x: (tr.x - tl.x) / across, y: (tr.y - tl.y) / across } : { x: 1, y: 0 };
    const v = down > 0 ? { x: (bl.x - tl.x) / down, y: (bl.y - tl.y) / down } : { x: 0, y: 1 };
    const moved = [
      { x: tl.x - f * u.x - f * v.x, y: tl.y - f * u.y - f * v.y },
      { x: tr.x + f * u.x - f * v.x, y: tr.y + f * u.y - f * v.y },
      { x: br.x + f * u.x + f * v.x, y: br.y + f * u.y + f * v.y },
      { x: bl.x - f * u.x + f * v.x, y: bl.y - f * u.y + f * v.y }
    ];
    path += `M${moved.map((p) => `${two(p.x)} ${two(p.y)}`).join('L')}Z`;
  }
  return path;
}

/** One selected stretch of a line: the line's index and the selected character range. */
export interface SelectedPiece {
  line: number;
  start: number;
  end: number;
}

interface Placed {
  text: string;
  left: number;
  right: number;
  lineLeft: number;
  top: number;
  bottom: number;
  charWidth: number;
}

function placed(line: OcrLine, start: number, end: number): Placed {
  const xs = [0, 1, 2, 3].map((i) => line.quad[2 * i]);
  const ys = [0, 1, 2, 3].map((i) => line.quad[2 * i + 1]);
  const left = Math.min(...xs);
  const characters = Array.from(line.text);
  const charWidth = (Math.max(...xs) - left) / Math.max(1, characters.length);
  return {
    text: characters.slice(start, end).join(''),
    left: left + start * charWidth,
    right: left + end * charWidth,
    lineLeft: left,
    top: Math.min(...ys),
    bottom: Math.max(...ys),
    charWidth
  };
}

/** The selected text with line breaks, blank lines, indentation and tabs where the photo's
 * layout calls for them. */
export function rebuildSelectedText(result: OcrResult, pieces: SelectedPiece[]): string {
  const all = pieces
    .filter((piece) => piece.end > piece.start && result.lines[piece.line])
    .map((piece) => placed(result.lines[piece.line], piece.start, piece.end))
    .filter((piece) => piece.text.length > 0);
  if (all.length === 0) return '';
  const centre = (p: Placed) => (p.top + p.bottom) / 2;
  all.sort((a, b) => centre(a) - centre(b) || a.left - b.left);
  const rows: { pieces: Placed[]; top: number; bottom: number }[] = [];
  for (const piece of all) {
    const row = rows[rows.length - 1];
    if (row) {
      const overlap = Math.min(row.bottom, piece.bottom) - Math.max(row.top, piece.top);
      const smaller = Math.min(row.bottom - row.top, piece.bottom - piece.top);
      if (overlap > 0.5 * smaller) {
        row.pieces.push(piece);
        row.top = Math.min(row.top, piece.top);
        row.bottom = Math.max(row.bottom, piece.bottom);
        continue;
      }
    }
    rows.push({ pieces: [piece], top: piece.top, bottom: piece.bottom });
  }
  const leftmost = Math.min(...all.map((p) => p.lineLeft));
  let text = '';
  rows.forEach((row, index) => {
    row.pieces.sort((a, b) => a.left - b.left);
    let line = row.pieces[0].text;
    for (let i = 1; i < row.pieces.length; i++) {
      const previous = row.pieces[i - 1];
      const piece = row.pieces[i];
      const gap = piece.left - previous.right;
      line += (gap >= (previous.charWidth + piece.charWidth) ? '\t' : ' ') + piece.text;
    }
    line = line.replace(/\s+$/u, '');
    const first = row.pieces[0];
    const indentChars = (Math.min(...row.pieces.map((p) => p.lineLeft)) - leftmost) / first.charWidth;
    const indent = indentChars < 0.75 ? 0 : Math.min(40, Math.round(indentChars));
    if (index > 0) {
      const previous = rows[index - 1];
      const gap = row.top - previous.bottom;
      const blank = gap <= 0 ? 0 : Math.min(2, Math.floor(gap / (previous.bottom - previous.top) + 0.25));
      text += '\n'.repeat(1 + blank);
    }
    text += ' '.repeat(indent) + line;
  });
  return text;
}
