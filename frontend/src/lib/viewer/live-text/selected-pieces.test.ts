import { describe, expect, it } from 'vitest';

import { rebuildSelectedText, type OcrResult } from './live-text-geometry';
import { selectedPieces, type RangeLike } from './selected-pieces';

// Line elements as the overlay lays them: one text node each, in document order.
function lineElements(texts: string[]) {
  return texts.map((text, index) => {
    const node = { nodeType: 3, textContent: text };
    return { node, getAttribute: (name: string) => (name === 'data-line-index' ? String(index) : null), childNodes: [node] };
  });
}

function range(elements: ReturnType<typeof lineElements>, from: [number, number], to: [number, number]): RangeLike {
  const inside = new Set(elements.slice(from[0], to[0] + 1).map((element) => element.node));
  return {
    collapsed: from[0] === to[0] && from[1] === to[1],
    startContainer: elements[from[0]].node,
    startOffset: from[1],
    endContainer: elements[to[0]].node,
    endOffset: to[1],
    intersectsNode: (node: never) => inside.has(node)
  };
}

const twoRows: OcrResult = {
  source_w: 1000,
  source_h: 1000,
  lines: [
    { quad: [0, 0, 100, 0, 100, 20, 0, 20], text: 'Hello there', confidence: 1 },
    { quad: [0, 30, 80, 30, 80, 50, 0, 50], text: 'General ok', confidence: 1 }
  ]
};

describe('selectedPieces', () => {
  const elements = lineElements(twoRows.lines.map((line) => line.text));

  it('takes only the selected characters of each line a selection crosses', () => {
    const pieces = selectedPieces(range(elements, [0, 6], [1, 7]), elements);
    expect(pieces).toEqual([
      { line: 0, start: 6, end: 11 },
      { line: 1, start: 0, end: 7 }
    ]);
    expect(rebuildSelectedText(twoRows, pieces)).toBe('there\nGeneral');
  });

  it('gives nothing for no selection, a collapsed one, or one outside every line', () => {
    expect(selectedPieces(null, elements)).toEqual([]);
    expect(selectedPieces(range(elements, [0, 3], [0, 3]), elements)).toEqual([]);
    const outside: RangeLike = { ...range(elements, [0, 0], [0, 1]), startContainer: {}, endContainer: {}, intersectsNode: () => false };
    expect(selectedPieces(outside, elements)).toEqual([]);
  });

  it('counts characters, not UTF-16 units, so a line with emoji keeps its offsets', () => {
    const emoji = lineElements(['😀 café']);
    expect(selectedPieces(range(emoji, [0, 3], [0, 7]), emoji)).toEqual([{ line: 0, start: 2, end: 6 }]);
  });
});
