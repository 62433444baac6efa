/** A wait shorter than this shows no spinner at all. */
export const SHOW_AFTER_MS = 250;
/** A spinner that appeared stays at least this long, and shows its label from then on. */
export const MIN_SHOWN_MS = 600;

export type SpinnerPhase =
  | { name: 'hidden' }
  | { name: 'pending'; since: number }
  | { name: 'shown'; since: number }
  | { name: 'lingering'; since: number };

export const HIDDEN: SpinnerPhase = { name: 'hidden' };

export function becomeActive(phase: SpinnerPhase, now: number): SpinnerPhase {
  if (phase.name === 'hidden') return { name: 'pending', since: now };
  if (phase.name === 'lingering') return { name: 'shown', since: phase.since };
  return phase;
}

export function becomeInactive(phase: SpinnerPhase, now: number): SpinnerPhase {
  if (phase.name === 'pending') return HIDDEN;
  if (phase.name === 'shown') return now - phase.since >= MIN_SHOWN_MS ? HIDDEN : { name: 'lingering', since: phase.since };
  return phase;
}

export function timePassed(phase: SpinnerPhase, now: number): SpinnerPhase {
  if (phase.name === 'pending' && now >= phase.since + SHOW_AFTER_MS)
    return { name: 'shown', since: phase.since + SHOW_AFTER_MS };
  if (phase.name === 'lingering' && now >= phase.since + MIN_SHOWN_MS) return HIDDEN;
  return phase;
}

export function isVisible(phase: SpinnerPhase): boolean {
  return phase.name === 'shown' || phase.name === 'lingering';
}

export function isLabelVisible(phase: SpinnerPhase, now: number, reducedMotion: boolean): boolean {
  if (!isVisible(phase) || phase.name === 'hidden') return false;
  return reducedMotion || now - phase.since >= MIN_SHOWN_MS;
}

/** When the phase changes by itself next, or null when it waits for the caller. */
export function nextDeadline(phase: SpinnerPhase, now: number, reducedMotion: boolean): number | null {
  switch (phase.name) {
    case 'pending':
      return phase.since + SHOW_AFTER_MS;
    case 'shown':
      return isLabelVisible(phase, now, reducedMotion) ? null : phase.since + MIN_SHOWN_MS;
    case 'lingering':
      return phase.since + MIN_SHOWN_MS;
    default:
      return null;
  }
}
