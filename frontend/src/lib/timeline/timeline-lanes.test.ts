import { describe, expect, it } from 'vitest';

import type { TimelineItem } from './timeline-items';
import { crossedDots, lanePath, laneX, progressStep, progressTarget } from './timeline-lanes';

const station = (top: number, lane: number, height = 190): TimelineItem => ({
  kind: 'station',
  bucket: { key: `k${top}`, count: 1, sample_asset_ids: [] },
  lane,
  top,
  height
});

describe('lanePath', () => {
  // Lane 0 holds the station at 8 (band 42..164); lane 1 holds the one at 198; items end at 388.
  const items = [station(8, 0), station(198, 1)];
  const x0 = laneX(0);

  it('branches out around its own band, runs on and converges after the items', () => {
    expect(lanePath(0, items, 388, -500, 2000)).toBe(
      `M ${x0} 0 L ${x0} 10 C ${x0} 25 65 25 65 40 L 65 164 C 65 194 ${x0} 194 ${x0} 224 L ${x0} 468 C ${x0} 518 35 518 35 568`
    );
  });

  it.each([
    ['window above the items’ end: no convergence', 0, 0, 300, `M ${x0} 0 L ${x0} 10 C`, false],
    ['window below the branch: straight only', 0, 300, 400, `M ${x0} 300 L ${x0} 400`, false],
    ['branch straddling the window start is drawn whole', 0, 100, 300, `M ${x0} 10 C`, false],
    ['window below the straight stretch still converges', 0, 500, 900, `M ${x0} 468 C`, true],
    ['another lane’s station gives no branch', 0, 230, 380, `M ${x0} 230 L ${x0} 380`, false]
  ])('%s', (_name, lane, from, to, prefix, converges) => {
    const d = lanePath(lane, items, 388, from, to);
    expect(d.startsWith(prefix)).toBe(true);
    expect(d.endsWith('35 568')).toBe(converges);
    if (from >= 230) expect(d).not.toContain('65');
  });

  it('draws nothing past where the lanes meet', () => {
    expect(lanePath(0, items, 388, 600, 1200)).toBe('');
  });
});

describe('crossedDots', () => {
  // Dots sit 46 px below the row's top: 54 and 244.
  const stations = [station(8, 0), station(198, 1)];
  it.each([
    ['downwards past one dot', 0, 100, ['k8']],
    ['upwards counts the same span', 100, 0, ['k8']],
    ['a dot exactly on the larger line pulses', 100, 244, ['k198']],
    ['a dot exactly on the smaller line does not', 54, 200, []],
    ['no move crosses nothing', 54, 54, []],
    ['a long jump crosses both', -10, 1000, ['k8', 'k198']]
  ])('%s', (_name, previous, next, keys) => {
    const crossed = crossedDots(stations, previous, next) as Extract<TimelineItem, { kind: 'station' }>[];
    expect(crossed.map((item) => item.bucket.key)).toEqual(keys);
  });
});

describe('progress', () => {
  it('follows the reading line, and passes the meeting point at the bottom', () => {
    expect(progressTarget(100, 500, 2000, 2000)).toBe(400);
    expect(progressTarget(1497, 500, 2000, 2000)).toBe(2170);
  });

  it.each([
    ['a frame moves by the eased share', 0, 100, 1 / 60, 100 * (1 - Math.exp(-9 / 60)), false],
    ['a long frame is capped at 0.1 s', 0, 100, 2, 100 * (1 - Math.exp(-0.9)), false],
    ['within half a pixel it settles', 99.6, 100, 1 / 60, 100, true],
    ['it moves back up too', 100, 0, 0.1, 100 * Math.exp(-0.9), false]
  ])('%s', (_name, value, target, dt, expected, done) => {
    const step = progressStep(value, target, dt);
    expect(step.value).toBeCloseTo(expected, 6);
    expect(step.done).toBe(done);
  });
});
