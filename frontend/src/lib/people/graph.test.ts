import { describe, expect, it } from 'vitest';

import { fitCamera, graphLinks, nodeRadius, peopleCircles, zoomAbout, type GraphNode } from './graph-logic';
import { testPerson } from './test-people';

const person = (id: string, faceCount: number) => testPerson(id, faceCount);

const tie = (person_a: string, person_b: string, shared_photographs: number) => ({ person_a, person_b, shared_photographs });

describe('people graph', () => {
  it('weighs links by the smaller face count and sizes nodes by their faces', () => {
    expect(graphLinks([person('a', 10), person('b', 4)], [tie('a', 'b', 3)])[0].weight).toBe(0.75);
    expect(graphLinks([person('a', 100), person('b', 40)], [tie('a', 'b', 1)])[0].weight).toBe(0.05);
    expect(graphLinks([person('a', 1)], [tie('a', 'x', 1)])).toEqual([]);
    expect([0, 900, 2000].map(nodeRadius)).toEqual([12, 29, 36]);
  });

  it('finds circles of people who share photographs, at most six, largest first', () => {
    const circles = peopleCircles([person('a', 1), person('b', 1), person('c', 1), person('d', 1)], [tie('a', 'b', 2), tie('b', 'c', 1)]);
    expect([...circles.entries()].sort()).toEqual([
      ['a', 0],
      ['b', 0],
      ['c', 0]
    ]);
    const pairs = ['p', 'q', 'r', 's', 't', 'u', 'v'].flatMap((k) => [person(`${k}1`, 1), person(`${k}2`, 1)]);
    const split = peopleCircles(pairs, ['p', 'q', 'r', 's', 't', 'u', 'v'].map((k) => tie(`${k}1`, `${k}2`, 1)));
    expect(split.get('p1')).toBe(0);
    expect(split.get('u2')).toBe(5);
    expect(split.has('v1')).toBe(false);
  });

  it('fits at most at zoom 1.6 and zooms between 0.3 and 4 about the pointer', () => {
    const node = (x: number, y: number): GraphNode => ({ id: `${x}`, x, y, velocityX: 0, velocityY: 0, radius: 12, circle: null });
    expect(fitCamera([node(0, 0), node(100, 100)], 960, 640)).toEqual({ x: 50, y: 50, zoom: 1.6 });
    expect(zoomAbout({ x: 0, y: 0, zoom: 3 }, 10, 480, 320, 960, 640).zoom).toBe(4);
    const zoomed = zoomAbout({ x: 0, y: 0, zoom: 1 }, 2, 580, 320, 960, 640);
    expect(zoomed.x).toBe(50);
  });
});
