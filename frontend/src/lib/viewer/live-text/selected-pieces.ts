import type { SelectedPiece } from './live-text-geometry';

// The part of a browser selection that lies in the overlay's line elements, as character ranges
// of the recognised lines. Written against the few members it reads, so it runs without a page.

interface TextNodeLike {
  readonly nodeType: number;
  readonly textContent: string | null;
}

interface LineElementLike {
  getAttribute(name: string): string | null;
  readonly childNodes: ArrayLike<unknown>;
}

export interface RangeLike {
  readonly collapsed: boolean;
  readonly startContainer: unknown;
  readonly startOffset: number;
  readonly endContainer: unknown;
  readonly endOffset: number;
  intersectsNode(node: never): boolean;
}

const TEXT_NODE = 3;

function firstTextNode(element: LineElementLike): TextNodeLike | null {
  for (const child of Array.from(element.childNodes) as TextNodeLike[]) if (child.nodeType === TEXT_NODE) return child;
  return null;
}

// Range offsets count UTF-16 units; the geometry counts characters.
const characters = (text: string, units: number) => Array.from(text.slice(0, units)).length;

export function selectedPieces(range: RangeLike | null, lineElements: Iterable<LineElementLike>): SelectedPiece[] {
  if (!range || range.collapsed) return [];
  const pieces: SelectedPiece[] = [];
  for (const element of lineElements) {
    const line = Number(element.getAttribute('data-line-index'));
    const node = firstTextNode(element);
    if (!Number.isInteger(line) || !node || !range.intersectsNode(node as never)) continue;
    const text = node.textContent ?? '';
    const start = range.startContainer === node ? characters(text, range.startOffset) : 0;
    const end = range.endContainer === node ? characters(text, range.endOffset) : Array.from(text).length;
    if (end > start) pieces.push({ line, start, end });
  }
  return pieces;
}
