import { describe, expect, it } from 'vitest';

import { glyphColour, handoverDelay, schedulePours, shownSteps } from './boot-progress';

describe('splash pours and hand-over', () => {
  it('staggers steps that finish together and hands over after the last line filled', () => {
    const pours = schedulePours([true, true, true], [], 1000);
    expect(pours).toEqual([1000, 1140, 1280]);
    // Started long ago: only the lines and the fade decide.
    expect(handoverDelay(pours, 0, 1000)).toBe(280 + 520 + 200);
  });

  it('with everything ready 100 ms after start, fades at 1180 ms and hands over at 1380 ms', () => {
    const pours = schedulePours([true, true, true, true, true], [], 100);
    expect(pours).toEqual([100, 240, 380, 520, 660]);
    const delay = handoverDelay(pours, 0, 100);
    expect(100 + delay - 200).toBe(1180);
    expect(100 + delay).toBe(1380);
  });

  it('keeps earlier pours, never starts a line before its step finished, and drops reset steps', () => {
    const first = schedulePours([true, false, false], [], 0);
    expect(first).toEqual([0, null, null]);
    expect(schedulePours([true, true, false], first, 50)).toEqual([0, 140, null]);
    expect(schedulePours([true, true, false], first, 900)).toEqual([0, 900, null]);
    expect(schedulePours([false, false, false], [0, 140, null], 1000)).toEqual([null, null, null]);
  });

  it('stays at least 800 ms when nothing pours', () => {
    expect(handoverDelay([null, null], 0, 50)).toBe(550 + 200);
  });

  it('shows the steps up to the first failure', () => {
    const steps = shownSteps({
      outcome: 'failed',
      steps: [
        { step: 'starting', state: { kind: 'done' } },
        { step: 'open_library', state: { kind: 'failed', failure: 'library_open_failed' } },
        { step: 'migrate_database', state: { kind: 'pending' } }
      ]
    });
    expect(steps.map((entry) => entry.step)).toEqual(['starting', 'open_library']);
  });

  it.each([
    ['#F6D964', '#0a0a0a'],
    ['#1F7A5C', '#ffffff'],
    ['#79D6C8', '#0a0a0a'],
    ['#E9601F', '#0a0a0a']
  ])('puts a readable glyph on %s', (station, glyph) => {
    expect(glyphColour(station)).toBe(glyph);
  });
});
