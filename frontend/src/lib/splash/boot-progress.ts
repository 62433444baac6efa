import type { BootFailure, BootSnapshot, BootStepState } from '$lib/commands/boot';

/** Steps that finish together start filling their lines this far apart, in step order. */
export const POUR_STAGGER_MS = 140;
/** How long one line takes to fill. */
export const POUR_MS = 520;
/** The splash stays at least this long before it begins to fade ... */
export const MIN_SPLASH_MS = 600;
/** ... and fades for this long before it hands over. */
export const FADE_MS = 200;

export const STATION_COLOURS = ['#1F7A5C', '#4FC1BE', '#79D6C8', '#F6D964', '#F08A67', '#E9601F'];

/** How a station looks: a done step is finishing until its line begins to fill. */
export type StationLook = 'pending' | 'running' | 'finishing' | 'done' | 'skipped' | 'failed';

export type PourTimes = (number | null)[];

export function isFinished(state: BootStepState): boolean {
  return state.kind === 'done' || state.kind === 'skipped';
}

/** The steps up to and including the first failed one. */
export function shownSteps(snapshot: BootSnapshot): BootSnapshot['steps'] {
  const failed = snapshot.steps.findIndex((entry) => entry.state.kind === 'failed');
  return failed < 0 ? snapshot.steps : snapshot.steps.slice(0, failed + 1);
}

/**
 * When each step's line starts to fill: finished steps keep their time, unfinished ones have
 * none, and newly finished ones start at now, or 140 ms after the latest line, in order.
 */
export function schedulePours(finished: boolean[], previous: PourTimes, now: number): PourTimes {
  const times: PourTimes = finished.map((done, index) => (done ? (previous[index] ?? null) : null));
  let last = Math.max(-Infinity, ...times.filter((time): time is number => time !== null));
  return times.map((time, index) => {
    if (!finished[index] || time !== null) return time;
    last = Math.max(now, last + POUR_STAGGER_MS);
    return last;
  });
}

/** Milliseconds from now until the hand-over; the fade starts FADE_MS earlier. */
export function handoverDelay(pours: PourTimes, startedAt: number, now: number): number {
  const times = pours.filter((time): time is number => time !== null);
  const untilLinesFilled = times.length > 0 ? Math.max(...times) + POUR_MS - now : 0;
  return Math.max(0, MIN_SPLASH_MS - (now - startedAt), untilLinesFilled) + FADE_MS;
}

function channel(value: number): number {
  const c = value / 255;
  return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

function luminance(hex: string): number {
  const value = Number.parseInt(hex.slice(1), 16);
  return 0.2126 * channel((value >> 16) & 255) + 0.7152 * channel((value >> 8) & 255) + 0.0722 * channel(value & 255);
}

function contrast(a: string, b: string): number {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

/** White or near-black, whichever reads better on the station's colour (white on a tie). */
export function glyphColour(station: string): string {
  return contrast('#0a0a0a', station) > contrast('#ffffff', station) ? '#0a0a0a' : '#ffffff';
}

export interface Point {
  x: number;
  y: number;
}

/** The SVG path of one station's line, from below the wordmark down to the station's left. */
export function pourPath(origin: Point, station: Point, index: number, firstStationY: number): string {
  const lane = station.x - 20 - 7 * index;
  const y1 = origin.y + 8;
  const top = Math.min(196, firstStationY - 40);
  const mid = (y1 + top) / 2;
  const end = station.x - 7;
  return [
    `M ${origin.x} ${origin.y}`,
    `V ${y1}`,
    `C ${origin.x} ${mid} ${lane} ${mid} ${lane} ${top}`,
    `V ${station.y - 8}`,
    `Q ${lane} ${station.y} ${lane + 8} ${station.y}`,
    `H ${end}`
  ].join(' ');
}

/** The catalogue key of what a failed start-up says, on the splash and on the main page. */
export function bootFailureKey(failure: BootFailure): string {
  switch (failure) {
    case 'main_window_unresponsive':
      return 'splash.failures.mainWindowUnresponsive';
    case 'library_open_failed':
      return 'splash.failures.libraryOpenFailed';
    case 'library_in_use':
      return 'splash.failures.libraryInUse';
    case 'migration_failed':
      return 'splash.failures.migrationFailed';
    case 'load_failed':
      return 'splash.failures.loadFailed';
  }
}
