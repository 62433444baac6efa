import type { MessageValues } from '$lib/i18n/translator';

// The background jobs as the header's ring sums them up: one sample of every job's owner turned
// into rows, the ring's glyph, and the popover that opens by itself for a few seconds (the peek).

/** In priority order: the first running one leads. */
export const JOB_KINDS = ['import', 'faceScan', 'ocrScan', 'tagScan', 'faceCrops', 'modelDownload', 'thumbnails', 'sync'] as const;
export type JobKind = (typeof JOB_KINDS)[number];

/** What a job's owner says of it at one sample. */
export interface SourceSnapshot {
  active: boolean;
  indeterminate: boolean;
  cancelling: boolean;
  done: number;
  total: number;
  unit: 'items' | 'bytes';
  failed: boolean;
  cancellable: boolean;
  /** Held up by something outside the job (the sync scans by a share that does not answer). */
  waiting?: boolean;
}

export interface Bookkeeping {
  /** The highest fraction seen in the current run, or null. */
  fraction: number | null;
  startedAtMs: number | null;
  finishedAtMs: number | null;
  outcome: 'done' | 'failed';
}

export type RowState = 'running' | 'indeterminate' | 'paused' | 'cancelling' | 'done' | 'failed';

export interface ActivityRow {
  kind: JobKind;
  state: RowState;
  done: number;
  total: number;
  fraction: number | null;
  unit: 'items' | 'bytes';
  cancellable: boolean;
}

export type Ring = { kind: 'idle' } | { kind: 'indeterminate' } | { kind: 'fraction'; value: number } | { kind: 'check' };

export const FINISHED_SHOWN_MS = 2500;
const PAUSABLE: ReadonlySet<JobKind> = new Set(['faceScan', 'ocrScan', 'tagScan', 'faceCrops', 'thumbnails']);

export const FRESH_BOOK: Bookkeeping = { fraction: null, startedAtMs: null, finishedAtMs: null, outcome: 'done' };

/** One kind at one sample: its bookkeeping after the sample and its row, if it shows one. */
export function sampleKind(
  kind: JobKind,
  source: SourceSnapshot | null,
  book: Bookkeeping,
  now: number,
  paused: boolean
): { book: Bookkeeping; row: ActivityRow | null } {
  if (source?.active) {
    const run = book.startedAtMs === null ? { ...FRESH_BOOK, startedAtMs: now } : book;
    const measured = !source.indeterminate && source.total > 0 ? source.done / source.total : null;
    // Progress only grows within a run, even when the total does.
    const fraction = measured === null ? null : Math.max(measured, run.fraction ?? 0);
    const state: RowState = source.cancelling
      ? 'cancelling'
      : source.waiting || (paused && PAUSABLE.has(kind))
        ? 'paused'
        : source.indeterminate
          ? 'indeterminate'
          : 'running';
    return {
      book: { ...run, fraction: fraction ?? run.fraction },
      row: { kind, state, done: source.done, total: source.total, fraction, unit: source.unit, cancellable: source.cancellable && !source.cancelling }
    };
  }
  let finished = book;
  if (book.startedAtMs !== null) {
    finished = { ...book, startedAtMs: null, finishedAtMs: now, outcome: source?.failed ? 'failed' : 'done' };
  }
  if (source && finished.finishedAtMs !== null && now - finished.finishedAtMs < FINISHED_SHOWN_MS) {
    // A failed job stays where it stopped: a full bar would read as finished.
    const fraction = finished.outcome === 'failed' ? (finished.fraction ?? 0) : 1;
    return {
      book: finished,
      row: { kind, state: finished.outcome, done: source.done, total: source.total, fraction, unit: source.unit, cancellable: false }
    };
  }
  return { book: FRESH_BOOK, row: null };
}

export function sameRows(a: readonly ActivityRow[], b: readonly ActivityRow[]): boolean {
  return (
    a.length === b.length &&
    a.every((row, index) => {
      const other = b[index];
      return (
        row.kind === other.kind &&
        row.state === other.state &&
        row.done === other.done &&
        row.total === other.total &&
        row.fraction === other.fraction &&
        row.unit === other.unit &&
        row.cancellable === other.cancellable
      );
    })
  );
}

const isFinished = (row: ActivityRow) => row.state === 'done' || row.state === 'failed';

/** The row the ring and its label speak of: the first unfinished one, else the first. */
export function headlineOf(rows: readonly ActivityRow[]): ActivityRow | null {
  return rows.find((row) => !isFinished(row)) ?? rows[0] ?? null;
}

export function ringOf(rows: readonly ActivityRow[]): Ring {
  const headline = headlineOf(rows);
  if (!headline) return { kind: 'idle' };
  if (rows.every(isFinished)) return { kind: 'check' };
  if (headline.state === 'paused') return { kind: 'fraction', value: headline.fraction ?? 0 };
  if (headline.state === 'indeterminate' || headline.state === 'cancelling' || headline.fraction === null) return { kind: 'indeterminate' };
  return { kind: 'fraction', value: headline.fraction };
}

export type PeekPhase = 'idle' | 'armed' | 'open' | 'manual' | 'dismissed';

export interface Peek {
  phase: PeekPhase;
  sinceMs: number;
  heldMs: number;
  heldSinceMs: number | null;
}

export const IDLE_PEEK: Peek = { phase: 'idle', sinceMs: 0, heldMs: 0, heldSinceMs: null };
export const PEEK_DELAY_MS = 600;
export const PEEK_OPEN_MS = 6000;

const enter = (phase: PeekPhase, now: number): Peek => ({ phase, sinceMs: now, heldMs: 0, heldSinceMs: null });

/**
 * The peek after a sample. It is wanted while something that is not paused runs or just
 * finished, and the import dialog (which shows the same) is not in view.
 */
export function advancePeek(peek: Peek, rows: readonly ActivityRow[], importDialogVisible: boolean, now: number): Peek {
  const wanted = ringOf(rows.filter((row) => row.state !== 'paused')).kind !== 'idle' && !importDialogVisible;
  if (!wanted) return peek.phase === 'manual' || peek.phase === 'idle' ? peek : enter('idle', now);
  switch (peek.phase) {
    case 'idle':
      return enter('armed', now);
    case 'armed':
      return now - peek.sinceMs >= PEEK_DELAY_MS ? enter('open', now) : peek;
    case 'open':
      return peek.heldSinceMs === null && now - peek.sinceMs - peek.heldMs >= PEEK_OPEN_MS ? enter('dismissed', now) : peek;
    default:
      return peek;
  }
}

/** The user opening or closing the popover. */
export function togglePeek(peek: Peek, open: boolean, now: number): Peek {
  if (open) return enter('manual', now);
  return peek.phase === 'open' || peek.phase === 'manual' ? enter('dismissed', now) : peek;
}

/** The pointer or focus staying on a popover that opened by itself keeps it open. */
export function holdPeek(peek: Peek, held: boolean, now: number): Peek {
  if (held) return peek.phase === 'open' && peek.heldSinceMs === null ? { ...peek, heldSinceMs: now } : peek;
  if (peek.heldSinceMs === null) return peek;
  return { ...peek, heldMs: peek.heldMs + now - peek.heldSinceMs, heldSinceMs: null };
}

export const peekShowsPopover = (peek: Peek) => peek.phase === 'open' || peek.phase === 'manual';

type Translate = (key: string, values?: MessageValues) => string;

export function rowTitle(row: Pick<ActivityRow, 'kind' | 'state'>, t: Translate): string {
  if (row.state === 'cancelling') return t('activity.title.cancelling');
  const form = row.state === 'done' ? 'done' : row.state === 'failed' ? 'failed' : 'running';
  return t(`activity.title.${row.kind}.${form}`);
}

/** Whole megabytes, or gigabytes with one decimal from 10⁹ bytes. */
export function sizeText(bytes: number, t: Translate): string {
  if (bytes >= 1e9) return t('progress.gigabytes', { value: Math.round(bytes / 1e8) / 10 });
  return t('progress.megabytes', { value: Math.round(bytes / 1e6) });
}

/** "40 of 100 · 40%", or in sizes for downloads; empty without a total. */
export function progressText(row: ActivityRow, t: Translate): string {
  if (row.total <= 0) return '';
  const parts = [
    row.unit === 'bytes'
      ? t('progress.bytesOf', { done: sizeText(row.done, t), total: sizeText(row.total, t) })
      : t('progress.counts', { done: row.done, total: row.total })
  ];
  if (row.fraction !== null) parts.push(t('progress.percent', { value: Math.floor(row.fraction * 100) / 100 }));
  return parts.join(' · ');
}

/** The detail line of a popover row. */
export function rowDetail(row: ActivityRow, t: Translate): string {
  if (row.state === 'indeterminate') return t('activity.detail.preparing');
  const progress = progressText(row, t);
  if (row.state === 'paused') {
    // Only the sync scans pause for the share; the others pause while the user works.
    const why = t(row.kind === 'sync' ? 'activity.detail.waitingForShare' : 'activity.detail.paused');
    return progress ? `${why} · ${progress}` : why;
  }
  return progress;
}

/** The ring's label and title. */
export function ringLabel(ring: Ring, headline: ActivityRow | null, t: Translate): string {
  if (ring.kind === 'idle') return t('activity.ring.idle');
  if (ring.kind === 'check') return t('activity.ring.done');
  if (!headline) return t('activity.ring.label');
  const title = rowTitle(headline, t);
  if (headline.state === 'paused') return `${title} · ${t('activity.detail.paused')}`;
  const progress = headline.state === 'running' ? progressText(headline, t) : '';
  return progress ? `${title} · ${progress}` : title;
}
