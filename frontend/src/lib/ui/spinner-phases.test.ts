import { describe, expect, it } from 'vitest';

import {
  becomeActive,
  becomeInactive,
  HIDDEN,
  isLabelVisible,
  isVisible,
  nextDeadline,
  timePassed,
  type SpinnerPhase
} from './spinner-phases';

/** Runs a wait from 0 to `waitMs` and records when the spinner was visible, in 10 ms steps. */
function visibleSpan(waitMs: number): [number, number] | null {
  let phase: SpinnerPhase = becomeActive(HIDDEN, 0);
  let first: number | null = null;
  let last: number | null = null;
  for (let now = 0; now <= 2000; now += 10) {
    if (now === waitMs) phase = becomeInactive(phase, now);
    phase = timePassed(phase, now);
    if (isVisible(phase)) {
      first ??= now;
      last = now;
    }
  }
  return first === null || last === null ? null : [first, last + 10];
}

describe('delayed spinner', () => {
  it('shows nothing for a short wait and stays at least 600 ms once shown', () => {
    expect(visibleSpan(200)).toBeNull();
    expect(visibleSpan(300)).toEqual([250, 850]);
    expect(visibleSpan(1200)).toEqual([250, 1200]);
  });

  it('comes back without a new delay when activated while lingering', () => {
    const lingering = becomeInactive({ name: 'shown', since: 250 }, 400);
    expect(lingering).toEqual({ name: 'lingering', since: 250 });
    expect(becomeActive(lingering, 500)).toEqual({ name: 'shown', since: 250 });
  });

  it('shows its label after 600 ms, or at once for reduced motion, then sets no timer', () => {
    const shown: SpinnerPhase = { name: 'shown', since: 250 };
    expect(isLabelVisible(shown, 500, false)).toBe(false);
    expect(nextDeadline(shown, 500, false)).toBe(850);
    expect(isLabelVisible(shown, 850, false)).toBe(true);
    expect(nextDeadline(shown, 900, false)).toBeNull();
    expect(isLabelVisible(shown, 260, true)).toBe(true);
  });
});
