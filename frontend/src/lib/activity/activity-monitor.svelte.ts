import { untrack } from 'svelte';

import {
  advancePeek,
  FRESH_BOOK,
  headlineOf,
  holdPeek,
  IDLE_PEEK,
  JOB_KINDS,
  peekShowsPopover,
  ringOf,
  sameRows,
  sampleKind,
  togglePeek,
  type ActivityRow,
  type Bookkeeping,
  type JobKind,
  type Peek,
  type SourceSnapshot
} from './activity-logic';

/** A job's owner as the monitor sees it: its state now, and how to ask it to stop. */
export interface ActivitySource {
  read(): SourceSnapshot;
  cancel(): Promise<unknown> | void;
}

export interface MonitorEnvironment {
  /** Background work is held back while the user is busy. */
  paused(): boolean;
  importDialogVisible(): boolean;
  /** A row's title, which the live region announces when the popover opens by itself. */
  title(row: ActivityRow): string;
  now?: () => number;
}

const SAMPLE_MS = 100;

/** Reads every job's owner, keeps the rows of the jobs, decides the ring and runs the peek. */
export class ActivityMonitor {
  jobs = $state.raw<readonly ActivityRow[]>([]);
  peek = $state.raw<Peek>(IDLE_PEEK);
  peekAnnouncement = $state('');
  readonly headline = $derived(headlineOf(this.jobs));
  readonly ring = $derived(ringOf(this.jobs));
  readonly peekOpen = $derived(peekShowsPopover(this.peek));
  readonly peekedByItself = $derived(this.peek.phase === 'open');
  readonly hasActiveSource = $derived(JOB_KINDS.some((kind) => this.#sources[kind]?.read().active ?? false));

  readonly #sources: Partial<Record<JobKind, ActivitySource>>;
  readonly #environment: MonitorEnvironment;
  readonly #now: () => number;
  #books = new Map<JobKind, Bookkeeping>();
  #timer: ReturnType<typeof setInterval> | null = null;

  constructor(sources: Partial<Record<JobKind, ActivitySource>>, environment: MonitorEnvironment) {
    this.#sources = sources;
    this.#environment = environment;
    this.#now = environment.now ?? Date.now;
  }

  /** Samples once and, while there is something to show, every 100 ms. */
  start(): void {
    if (this.#timer !== null) return;
    if (this.sample(this.#now()) > 0) this.#timer = setInterval(() => this.sample(this.#now()), SAMPLE_MS);
  }

  stop(): void {
    if (this.#timer !== null) clearInterval(this.#timer);
    this.#timer = null;
  }

  /** One sample of every source; answers the number of rows. */
  sample(now: number): number {
    return untrack(() => {
      const paused = this.#environment.paused();
      const rows: ActivityRow[] = [];
      for (const kind of JOB_KINDS) {
        const source = this.#sources[kind];
        const { book, row } = sampleKind(kind, source?.read() ?? null, this.#books.get(kind) ?? FRESH_BOOK, now, paused);
        this.#books.set(kind, book);
        if (row) rows.push(row);
      }
      if (!sameRows(rows, this.jobs)) this.jobs = rows;
      this.#setPeek(advancePeek(this.peek, this.jobs, this.#environment.importDialogVisible(), now));
      if (rows.length === 0) this.stop();
      return rows.length;
    });
  }

  cancel(kind: JobKind): void {
    try {
      void Promise.resolve(this.#sources[kind]?.cancel()).catch((error) => console.warn(`[activity] could not cancel ${kind}`, error));
    } catch (error) {
      console.warn(`[activity] could not cancel ${kind}`, error);
    }
  }

  cancelAll(): void {
    for (const row of this.jobs) if (row.cancellable) this.cancel(row.kind);
  }

  /** The user opening or closing the popover. */
  setPeekOpen(open: boolean): void {
    this.peek = togglePeek(this.peek, open, this.#now());
    this.peekAnnouncement = '';
  }

  holdPeek(held: boolean): void {
    this.#setPeek(holdPeek(this.peek, held, this.#now()));
  }

  #setPeek(next: Peek): void {
    if (next === this.peek) return;
    const opened = next.phase === 'open' && this.peek.phase !== 'open';
    const headline = headlineOf(this.jobs);
    this.peekAnnouncement = opened && headline ? this.#environment.title(headline) : '';
    this.peek = next;
  }
}
