import { describe, expect, it, vi } from 'vitest';

import { ModelDownload } from '$lib/downloads/model-download.svelte';
import type { CropBackfillEvent } from '$lib/people/people-types';
import { PeopleStore, type PeopleCommands } from '$lib/people/people-store.svelte';
import en from '$lib/i18n/catalogues/en';
import { Translator, type MessageValues } from '$lib/i18n/translator';
import { progressText, ringLabel, rowDetail, rowTitle, type ActivityRow, type JobKind, type SourceSnapshot } from './activity-logic';
import { ActivityMonitor } from './activity-monitor.svelte';
import { faceCropsSource, modelDownloadSource } from './sources';

const translator = new Translator();
translator.register('en', en);
const t = (key: string, values?: MessageValues) => translator.translate(key, 'en', { values });

const IDLE_SOURCE: SourceSnapshot = {
  active: false,
  indeterminate: false,
  cancelling: false,
  done: 0,
  total: 0,
  unit: 'items',
  failed: false,
  cancellable: true
};

/** A monitor over sources the test sets by hand, sampled at times the test names. */
function harness(kinds: JobKind[], options: { paused?: boolean; dialog?: boolean } = {}) {
  const state = new Map<JobKind, SourceSnapshot>(kinds.map((kind) => [kind, IDLE_SOURCE]));
  const cancelled: JobKind[] = [];
  const sources = Object.fromEntries(
    kinds.map((kind) => [kind, { read: () => state.get(kind)!, cancel: () => void cancelled.push(kind) }])
  );
  let now = 0;
  const monitor = new ActivityMonitor(sources, {
    paused: () => options.paused ?? false,
    importDialogVisible: () => options.dialog ?? false,
    title: (row) => t(`activity.title.${row.kind}.running`),
    now: () => now
  });
  return {
    monitor,
    cancelled,
    set: (kind: JobKind, snapshot: Partial<SourceSnapshot>) => state.set(kind, { ...state.get(kind)!, ...snapshot }),
    /** Samples every 100 ms up to `until`. */
    run: (until: number) => {
      for (; now <= until; now += 100) monitor.sample(now);
      now = until;
    },
    hold: (held: boolean) => monitor.holdPeek(held)
  };
}

describe('activity peek', () => {
  it('opens by itself after 600 ms, announces the job, and closes after 6 s of open time', () => {
    const h = harness(['import']);
    h.set('import', { active: true, done: 3, total: 10 });
    h.run(500);
    expect(h.monitor.peekOpen).toBe(false);
    h.run(700);
    expect([h.monitor.peekOpen, h.monitor.peekedByItself, h.monitor.peekAnnouncement]).toEqual([true, true, 'Importing photos']);
    h.run(6500);
    expect(h.monitor.peekOpen).toBe(true);
    h.run(6700);
    expect([h.monitor.peekOpen, h.monitor.peekAnnouncement]).toEqual([false, '']);
    expect(h.monitor.ring).toEqual({ kind: 'fraction', value: 0.3 });
  });

  it('stays open while held and closes 6 s of open time after the pointer leaves', () => {
    const h = harness(['import']);
    h.set('import', { active: true, done: 1, total: 10 });
    h.run(600);
    expect(h.monitor.peekOpen).toBe(true);
    h.run(1600);
    h.hold(true);
    h.run(11600);
    expect(h.monitor.peekOpen).toBe(true);
    h.hold(false);
    // One second of open time before the hold, five more after it.
    h.run(16500);
    expect(h.monitor.peekOpen).toBe(true);
    h.run(16700);
    expect(h.monitor.peekOpen).toBe(false);
  });

  it('does not peek for a paused job alone, nor while the import dialog shows', () => {
    const paused = harness(['thumbnails'], { paused: true });
    paused.set('thumbnails', { active: true, done: 40, total: 100 });
    paused.run(2000);
    expect(paused.monitor.peek.phase).toBe('idle');
    expect(paused.monitor.ring).toEqual({ kind: 'fraction', value: 0.4 });
    expect(rowDetail(paused.monitor.jobs[0], t)).toBe('Paused while you edit · 40 of 100 · 40%');

    const dialog = harness(['import'], { dialog: true });
    dialog.set('import', { active: true, done: 1, total: 10 });
    dialog.run(2000);
    expect(dialog.monitor.peekOpen).toBe(false);
  });

  it('keeps a user-opened popover open until the user closes it', () => {
    const h = harness(['sync']);
    h.monitor.setPeekOpen(true);
    h.set('sync', { active: true, indeterminate: true });
    h.run(9000);
    expect(h.monitor.peek.phase).toBe('manual');
    h.monitor.setPeekOpen(false);
    h.run(12000);
    expect(h.monitor.peek.phase).toBe('dismissed');
  });
});

describe('activity rows and ring', () => {
  it('shows a finished job for 2.5 s while the ring follows the one still running', () => {
    const h = harness(['import', 'sync']);
    h.set('import', { active: true, done: 5, total: 10 });
    h.set('sync', { active: true, done: 1, total: 4 });
    h.run(1000);
    h.set('import', { active: false, done: 10, total: 10, failed: true });
    h.run(1100);
    expect(h.monitor.jobs.map((row) => [row.kind, row.state, row.fraction])).toEqual([
      ['import', 'failed', 0.5],
      ['sync', 'running', 0.25]
    ]);
    expect(h.monitor.ring).toEqual({ kind: 'fraction', value: 0.25 });
    h.run(3700);
    expect(h.monitor.jobs.map((row) => row.kind)).toEqual(['sync']);
  });

  it('shows the check mark for 2.5 s after the last jobs finish, then turns idle and stops sampling', () => {
    const h = harness(['tagScan', 'sync']);
    h.set('tagScan', { active: true, done: 1, total: 2 });
    h.set('sync', { active: true, indeterminate: true });
    h.run(500);
    expect(h.monitor.ring).toEqual({ kind: 'fraction', value: 0.5 });
    h.set('tagScan', { active: false });
    h.set('sync', { active: false });
    h.run(600);
    expect(h.monitor.ring).toEqual({ kind: 'check' });
    expect(ringLabel(h.monitor.ring, h.monitor.headline, t)).toBe('All jobs finished');
    h.run(3100);
    expect(h.monitor.ring).toEqual({ kind: 'idle' });
    expect(h.monitor.sample(3200)).toBe(0);
  });

  it('never lowers the fraction within a run, and marks cancelling rows uncancellable', () => {
    const h = harness(['thumbnails']);
    h.set('thumbnails', { active: true, done: 6, total: 10 });
    h.run(100);
    h.set('thumbnails', { done: 7, total: 20 });
    h.run(200);
    expect(h.monitor.jobs[0].fraction).toBe(0.6);
    h.set('thumbnails', { cancelling: true });
    h.run(300);
    expect(h.monitor.jobs[0]).toMatchObject({ state: 'cancelling', cancellable: false });
    expect(h.monitor.ring).toEqual({ kind: 'indeterminate' });
  });

  it('cancels every cancellable job at once', () => {
    const h = harness(['import', 'thumbnails', 'sync']);
    h.set('import', { active: true, total: 3 });
    h.set('thumbnails', { active: true, total: 3, cancelling: true });
    h.set('sync', { active: true, total: 3 });
    h.run(0);
    h.monitor.cancelAll();
    expect(h.cancelled).toEqual(['import', 'sync']);
  });
});

describe('activity texts', () => {
  const row = (done: number, total: number, unit: 'items' | 'bytes'): ActivityRow => ({
    kind: 'modelDownload',
    state: 'running',
    done,
    total,
    unit,
    fraction: total > 0 ? done / total : null,
    cancellable: true
  });

  // The units stand after no-break spaces.
  it.each([
    [row(800_000_000, 1_500_000_000, 'bytes'), '800\u00a0MB of 1.5\u00a0GB · 53%'],
    [row(250_000_000, 400_000_000, 'bytes'), '250\u00a0MB of 400\u00a0MB · 62%'],
    [row(1234, 5000, 'items'), '1,234 of 5,000 · 24%'],
    [row(0, 0, 'items'), '']
  ])('writes progress as %#', (given, text) => {
    expect(progressText(given, t)).toBe(text);
  });

  it('labels the ring with the leading job and its progress', () => {
    expect(ringLabel({ kind: 'fraction', value: 0.53 }, row(800_000_000, 1_500_000_000, 'bytes'), t)).toBe(
      'Downloading models · 800\u00a0MB of 1.5\u00a0GB · 53%'
    );
    expect(ringLabel({ kind: 'idle' }, null, t)).toBe('No background activity');
  });
});

describe('the model-download source', () => {
  /** A download that reports `bytes` of 100 and then waits for the test to end it. */
  function pending() {
    let end!: (error?: unknown) => void;
    const download = new ModelDownload(
      (onEvent) => {
        onEvent({ type: 'started', files: 1, total_bytes: 100 });
        onEvent({ type: 'progress', file: 'm.onnx', downloaded_bytes: 40, total_bytes: 100 });
        return new Promise((resolve, reject) => (end = (error) => (error ? reject(error) : resolve(null))));
      },
      async () => null
    );
    return { download, end: (error?: unknown) => end(error) };
  }

  it('follows the first running download in order, and keeps the last one until another runs', async () => {
    const people = pending();
    const text = pending();
    const source = modelDownloadSource([people.download, text.download]);
    expect(source.read().active).toBe(false);

    const textRun = text.download.download();
    expect(source.read()).toMatchObject({ active: true, done: 40, total: 100, unit: 'bytes', failed: false });
    text.end({ code: 'network', file: 'm.onnx', message: 'offline' });
    await textRun;
    expect(source.read()).toMatchObject({ active: false, failed: true });

    const peopleRun = people.download.download();
    const secondText = text.download.download();
    expect(source.read()).toMatchObject({ active: true, failed: false });
    await source.cancel();
    expect([people.download.cancelling, text.download.cancelling]).toEqual([true, false]);
    people.end();
    text.end();
    await Promise.all([peopleRun, secondText]);
  });
});

describe('the face-preview source', () => {
  /** The people store over a backfill the test drives, read by a monitor sampled at times the test names. */
  function backfilling(cancelFails = false) {
    let emit: (event: CropBackfillEvent) => void = () => {};
    let end: (written: number | Error) => void = () => {};
    const cancels: string[] = [];
    const commands: Partial<PeopleCommands> = {
      backfill: (onEvent) => {
        emit = onEvent;
        return new Promise((resolve, reject) => {
          end = (written) => (written instanceof Error ? reject(written) : resolve(written));
        });
      },
      cancel: async (kind) => {
        cancels.push(kind);
        if (cancelFails) throw new Error('no library is currently open');
      }
    };
    const people = new PeopleStore(commands as PeopleCommands);
    let paused = false;
    let now = 0;
    const monitor = new ActivityMonitor(
      { faceCrops: faceCropsSource(people) },
      { paused: () => paused, importDialogVisible: () => false, title: () => '', now: () => now }
    );
    const row = () => {
      monitor.sample((now += 100));
      const job = monitor.jobs[0];
      return job && { state: job.state, done: job.done, total: job.total, fraction: job.fraction, cancellable: job.cancellable };
    };
    const run = people.ensureFaceCrops();
    const pause = (on: boolean) => (paused = on);
    return {
      people,
      monitor,
      cancels,
      emit: (event: CropBackfillEvent) => emit(event),
      end: (written: number | Error) => end(written),
      row,
      run,
      pause
    };
  }

  it('shows the backfill running, paused while background work waits, and failed when it reports an error', async () => {
    const b = backfilling();
    expect(b.row()).toBeUndefined();
    b.emit({ type: 'started', total: 4 });
    expect(b.row()).toEqual({ state: 'running', done: 0, total: 4, fraction: 0, cancellable: true });
    b.emit({ type: 'progress', done: 1, total: 4 });
    b.pause(true);
    expect(b.row()).toEqual({ state: 'paused', done: 1, total: 4, fraction: 0.25, cancellable: true });
    b.pause(false);
    b.emit({ type: 'progress', done: 2, total: 0 });
    expect(b.row()).toMatchObject({ state: 'indeterminate', fraction: null });
    b.emit({ type: 'failed', message: 'the crops folder is read-only' });
    b.end(0);
    await b.run;
    expect(b.row()).toEqual({ state: 'failed', done: 2, total: 0, fraction: 0.25, cancellable: false });
    expect(rowTitle(b.monitor.jobs[0], t)).toBe('Face previews stopped');
  });

  it('cancels through the store, and ends as done when stopped', async () => {
    const b = backfilling();
    b.emit({ type: 'started', total: 3 });
    b.row();
    b.monitor.cancel('faceCrops');
    expect(b.cancels).toEqual(['face_crops']);
    expect(b.row()).toMatchObject({ state: 'cancelling', cancellable: false });
    b.end(0);
    await b.run;
    expect(b.row()).toMatchObject({ state: 'done', fraction: 1 });
  });

  it('stays cancellable when the cancel request fails, and shows nothing for a backfill with nothing to write', async () => {
    const b = backfilling(true);
    b.emit({ type: 'started', total: 3 });
    b.row();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    b.monitor.cancel('faceCrops');
    await vi.waitFor(() => expect(b.people.faceCrops.cancelling).toBe(false));
    expect(warn).toHaveBeenCalledOnce();
    warn.mockRestore();
    expect(b.row()).toMatchObject({ state: 'running', cancellable: true });
    b.end(new Error('no library is currently open'));
    await b.run;
    expect(b.row()).toMatchObject({ state: 'failed' });

    const empty = backfilling();
    empty.emit({ type: 'started', total: 0 });
    empty.end(0);
    await empty.run;
    expect(empty.row()).toBeUndefined();
  });
});
