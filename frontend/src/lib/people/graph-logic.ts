// The people connection graph without the canvas: circles of people who share photographs, the
// force simulation that places them and the camera that frames them.
import { fnv1a } from './people-logic';
import type { Person, PersonTie } from './people-types';

export interface GraphNode {
  id: string;
  x: number;
  y: number;
  velocityX: number;
  velocityY: number;
  radius: number;
  circle: number | null;
}

export interface GraphLink {
  source: string;
  target: string;
  weight: number;
  sharedPhotographs: number;
}

export interface Camera {
  x: number;
  y: number;
  zoom: number;
}

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);

export const nodeRadius = (faceCount: number) => clamp(11 + Math.sqrt(faceCount) * 0.6, 12, 36);

export function graphLinks(people: readonly Person[], ties: readonly PersonTie[]): GraphLink[] {
  const counts = new Map(people.map((p) => [p.id, p.face_count]));
  return ties.flatMap((tie) => {
    const a = counts.get(tie.person_a);
    const b = counts.get(tie.person_b);
    if (a === undefined || b === undefined) return [];
    const weight = clamp(tie.shared_photographs / Math.max(1, Math.min(a, b)), 0.05, 1);
    return [{ source: tie.person_a, target: tie.person_b, weight, sharedPhotographs: tie.shared_photographs }];
  });
}

/** Circle index (0-5) per person id, by label propagation over the shared photographs. */
export function peopleCircles(people: readonly Person[], ties: readonly PersonTie[]): Map<string, number> {
  const ids = people.map((p) => p.id).sort();
  const listed = new Set(ids);
  const neighbours = new Map<string, Map<string, number>>(ids.map((id) => [id, new Map()]));
  for (const tie of ties) {
    if (!listed.has(tie.person_a) || !listed.has(tie.person_b)) continue;
    const ab = neighbours.get(tie.person_a) as Map<string, number>;
    const ba = neighbours.get(tie.person_b) as Map<string, number>;
    ab.set(tie.person_b, (ab.get(tie.person_b) ?? 0) + tie.shared_photographs);
    ba.set(tie.person_a, (ba.get(tie.person_a) ?? 0) + tie.shared_photographs);
  }
  const label = new Map(ids.map((id) => [id, id]));
  for (let pass = 0; pass < 20; pass++) {
    let changed = false;
    for (const id of ids) {
      const around = neighbours.get(id) as Map<string, number>;
      if (around.size === 0) continue;
      const sums = new Map<string, number>();
      for (const [other, weight] of around) {
        const l = label.get(other) as string;
        sums.set(l, (sums.get(l) ?? 0) + weight);
      }
      let best: string | null = null;
      let bestSum = -Infinity;
      for (const [l, sum] of sums) {
        if (sum > bestSum || (sum === bestSum && best !== null && l < best)) {
          best = l;
          bestSum = sum;
        }
      }
      if (best !== null && best !== label.get(id)) {
        label.set(id, best);
        changed = true;
      }
    }
    if (!changed) break;
  }
  const groups = new Map<string, string[]>();
  for (const id of ids) groups.set(label.get(id) as string, [...(groups.get(label.get(id) as string) ?? []), id]);
  const circles = [...groups.values()]
    .filter((members) => members.length >= 2)
    .sort((a, b) => b.length - a.length || (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0))
    .slice(0, 6);
  const found = new Map<string, number>();
  circles.forEach((members, index) => members.forEach((id) => found.set(id, index)));
  return found;
}

const unit = (text: string) => fnv1a(text) / 2 ** 32;

export function initialPosition(id: string, circle: number | null): { x: number; y: number } {
  let angle: number;
  let distance: number;
  if (circle === null) {
    angle = unit(id) * 2 * Math.PI;
    distance = 430;
  } else {
    angle = ((circle + 0.5) / 6) * 2 * Math.PI;
    distance = circle === 0 ? 0 : 250;
  }
  const jitterAngle = unit(`${id}:jitter-angle`) * 2 * Math.PI;
  const jitter = unit(`${id}:jitter-distance`) * 20;
  return {
    x: Math.cos(angle) * distance + Math.cos(jitterAngle) * jitter,
    y: Math.sin(angle) * distance + Math.sin(jitterAngle) * jitter
  };
}

export class GraphSimulation {
  heat = 1;
  readonly degrees = new Map<string, number>();
  readonly #byId: Map<string, GraphNode>;

  constructor(
    readonly nodes: GraphNode[],
    readonly links: GraphLink[],
    readonly heatDecay = 0.992
  ) {
    this.#byId = new Map(nodes.map((n) => [n.id, n]));
    for (const link of links) {
      this.degrees.set(link.source, (this.degrees.get(link.source) ?? 0) + 1);
      this.degrees.set(link.target, (this.degrees.get(link.target) ?? 0) + 1);
    }
  }

  get atRest(): boolean {
    return this.heat <= 0.004;
  }

  tick(dragged: string | null = null, dragPoint: { x: number; y: number } | null = null): void {
    const nodes = this.nodes;
    for (let i = 0; i < nodes.length; i++) {
      for (let j = i + 1; j < nodes.length; j++) {
        const a = nodes[i];
        const b = nodes[j];
        const dx = b.x - a.x;
        const dy = b.y - a.y;
        const d = Math.max(1, Math.hypot(dx, dy));
        if (d < 420) {
          const f = (5200 * this.heat) / Math.max(144, d * d);
          a.velocityX -= (dx / d) * f;
          a.velocityY -= (dy / d) * f;
          b.velocityX += (dx / d) * f;
          b.velocityY += (dy / d) * f;
        }
        const reach = a.radius + b.radius + 8;
        if (d < reach) {
          const push = (reach - d) * 0.25;
          a.x -= (dx / d) * push;
          a.y -= (dy / d) * push;
          b.x += (dx / d) * push;
          b.y += (dy / d) * push;
        }
      }
    }
    for (const link of this.links) {
      const a = this.#byId.get(link.source) as GraphNode;
      const b = this.#byId.get(link.target) as GraphNode;
      const dx = b.x - a.x;
      const dy = b.y - a.y;
      const d = Math.max(1, Math.hypot(dx, dy));
      const rest = a.radius + b.radius + 40 + (1 - link.weight) * 90;
      const degree = Math.min(this.degrees.get(a.id) ?? 0, this.degrees.get(b.id) ?? 0);
      const strength = (0.05 * this.heat * (0.4 + link.weight)) / (1 + 0.15 * degree);
      const c = ((d - rest) / d) * strength;
      a.velocityX += dx * c;
      a.velocityY += dy * c;
      b.velocityX -= dx * c;
      b.velocityY -= dy * c;
    }
    const centroids = new Map<number, { x: number; y: number; n: number }>();
    for (const node of nodes) {
      const k = node.circle === null ? 0.012 : 0.006;
      node.velocityX -= node.x * k * this.heat;
      node.velocityY -= node.y * k * this.heat;
      if (node.circle !== null) {
        const c = centroids.get(node.circle) ?? { x: 0, y: 0, n: 0 };
        centroids.set(node.circle, { x: c.x + node.x, y: c.y + node.y, n: c.n + 1 });
      }
    }
    for (const node of nodes) {
      if (node.circle === null) continue;
      const c = centroids.get(node.circle) as { x: number; y: number; n: number };
      node.velocityX += (c.x / c.n - node.x) * 0.008 * this.heat;
      node.velocityY += (c.y / c.n - node.y) * 0.008 * this.heat;
    }
    for (const node of nodes) {
      if (node.id === dragged && dragPoint) {
        node.velocityX = 0;
        node.velocityY = 0;
        node.x = dragPoint.x;
        node.y = dragPoint.y;
        continue;
      }
      node.velocityX *= 0.8;
      node.velocityY *= 0.8;
      const speed = Math.hypot(node.velocityX, node.velocityY);
      if (speed > 24) {
        node.velocityX *= 24 / speed;
        node.velocityY *= 24 / speed;
      }
      node.x += node.velocityX;
      node.y += node.velocityY;
    }
    this.heat *= this.heatDecay;
  }

  settle(ticks: number): void {
    for (let i = 0; i < ticks && !this.atRest; i++) this.tick();
  }
}

export function fitCamera(nodes: readonly GraphNode[], width: number, height: number): Camera {
  if (nodes.length === 0) return { x: 0, y: 0, zoom: 1 };
  const xs = nodes.map((n) => n.x);
  const ys = nodes.map((n) => n.y);
  const [minX, maxX, minY, maxY] = [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)];
  const zoom = Math.min(1.6, width / (maxX - minX + 160), height / (maxY - minY + 160));
  return { x: (minX + maxX) / 2, y: (minY + maxY) / 2, zoom };
}

/** The camera zoomed by `factor` about a screen point, which keeps the world point under it. */
export function zoomAbout(camera: Camera, factor: number, sx: number, sy: number, width: number, height: number): Camera {
  const zoom = clamp(camera.zoom * factor, 0.3, 4);
  const wx = (sx - width / 2) / camera.zoom + camera.x;
  const wy = (sy - height / 2) / camera.zoom + camera.y;
  return { x: wx - (sx - width / 2) / zoom, y: wy - (sy - height / 2) / zoom, zoom };
}

export function toScreen(camera: Camera, x: number, y: number, width: number, height: number): [number, number] {
  return [(x - camera.x) * camera.zoom + width / 2, (y - camera.y) * camera.zoom + height / 2];
}

export function toWorld(camera: Camera, sx: number, sy: number, width: number, height: number): [number, number] {
  return [(sx - width / 2) / camera.zoom + camera.x, (sy - height / 2) / camera.zoom + camera.y];
}

/** Moves each value 16% of the way; true while any is still moving. */
export function easeCamera(current: Camera, target: Camera): boolean {
  let moving = false;
  for (const key of ['x', 'y', 'zoom'] as const) {
    const gap = target[key] - current[key];
    if (Math.abs(gap) <= 0.0008) current[key] = target[key];
    else {
      current[key] += gap * 0.16;
      moving = true;
    }
  }
  return moving;
}
