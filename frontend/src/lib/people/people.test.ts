import { describe, expect, it, vi } from 'vitest';

import { fnv1a, gridColumns, newestFirst, pickerTargets, portraitStyle, sortPeople, yearSpan } from './people-logic';
import { FaceScanStore, type FaceScanCalls } from '$lib/faces/face-scan-store.svelte';
import { PeopleStore, type PeopleCommands } from './people-store.svelte';
import { throughFaceScan } from './scan-wiring';
import type { Person, PersonFace, ProcessingStatus } from './people-types';
import { testPerson } from './test-people';

const person = testPerson;

function face(id: string, taken: number | null, asset = `asset-${id}`): PersonFace {
  return {
    id,
    asset_id: asset,
    bbox: [0, 0, 1, 1],
    quality: 0.9,
    crop_path: null,
    thumb_path: null,
    thumb_width: null,
    thumb_height: null,
    taken_at_unix_ms: taken
  };
}

const year = (y: number) => Date.UTC(y, 5, 1);

/** Commands that answer from a list the test holds; `fail` names the commands that reject. */
function fakeCommands(people: Person[], faces: PersonFace[] = []) {
  const calls: string[] = [];
  const fail = new Set<string>();
  const pending: Record<string, () => void> = {};
  const answer = <T>(name: string, value: T): Promise<T> => {
    calls.push(name);
    return fail.has(name) ? Promise.reject(new Error(`${name} failed`)) : Promise.resolve(value);
  };
  const commands: PeopleCommands = {
    list: () => answer('list', people),
    ties: () => answer('ties', []),
    faces: () => answer('faces', faces),
    rename: (id, name) =>
      name === 'slow'
        ? new Promise((_, reject) => (pending.rename = () => reject(new Error('slow failed'))))
        : answer(`rename ${id} ${name}`, null),
    setCover: () => answer('setCover', null),
    hide: () => answer('hide', null),
    merge: () => answer('merge', null),
    reassign: () => answer('reassign', null),
    create: () => answer('create', 'new-id'),
    remove: () => answer('remove', null),
    status: () => answer<ProcessingStatus>('status', { phase: { phase: 'idle' }, last_run_unix_ms: null }),
    pipelineInfo: () => answer('pipelineInfo', { backend: 'onnx', models_dir: '/m', models: [], will_detect_faces: true }),
    pendingCount: () => answer('pendingCount', 0),
    scan: () => answer('scan', 0),
    cancel: () => answer('cancel', null),
    backfill: (onEvent) => {
      onEvent({ type: 'started', total: 2 });
      onEvent({ type: 'progress', done: 2, total: 2 });
      onEvent({ type: 'finished', generated: 3, cancelled: false });
      return answer('backfill', 3);
    }
  };
  return { commands, calls, fail, pending };
}

describe('people orders and pictures', () => {
  it('orders by count or by name, unnamed last, ties by id', () => {
    const list = [person('c', 2), person('b', 5, 'Zoe'), person('a', 2), person('d', 1, 'Ann')];
    expect(sortPeople(list, 'count-desc').map((p) => p.id)).toEqual(['b', 'a', 'c', 'd']);
    expect(sortPeople(list, 'count-asc').map((p) => p.id)).toEqual(['d', 'a', 'c', 'b']);
    expect(sortPeople(list, 'name-asc').map((p) => p.id)).toEqual(['d', 'b', 'a', 'c']);
    expect(sortPeople(list, 'name-desc').map((p) => p.id)).toEqual(['b', 'd', 'a', 'c']);
  });

  it('frames a face on its thumbnail, and a whole-photo face at its shorter edge', () => {
    expect(portraitStyle(null, 't.webp', [0.4, 0.3, 0.1, 0.1], 400, 300)).toBe(
      'background-image: url("t.webp"); background-size: 714.29% 535.71%; background-position: 44.19% 31.56%;'
    );
    expect(portraitStyle(null, 't.webp', [0, 0, 1, 1], 400, 300)).toBe(
      'background-image: url("t.webp"); background-size: 133.33% 100.00%; background-position: 50.00% 50.00%;'
    );
    expect(portraitStyle('c.webp', 't.webp', [0, 0, 1, 1], 400, 300)).toContain('url("c.webp")');
    expect(portraitStyle(null, 't.webp', null, 400, 300)).toContain('background-size: cover');
    expect(portraitStyle(null, null, [0, 0, 1, 1], 400, 300)).toBe('');
  });

  it('spans capture years and orders faces newest first, timeless last', () => {
    expect(yearSpan([face('a', year(2021)), face('b', year(2014)), face('c', null)])).toBe('2014 → 2021');
    expect(yearSpan([face('a', year(2019)), face('b', year(2019))])).toBe('2019');
    expect(yearSpan([face('a', null)])).toBeNull();
    const ordered = newestFirst([face('a', null), face('b', year(2014)), face('c', year(2021)), face('d', year(2014))]);
    expect(ordered.map((f) => f.id)).toEqual(['c', 'b', 'd', 'a']);
  });

  it('hashes ids with FNV-1a, lays out at least three columns and never offers the source', () => {
    expect(fnv1a('')).toBe(2166136261);
    expect(fnv1a('a')).toBe(0xe40c292c);
    expect(gridColumns(500)).toBe(3);
    expect(gridColumns(1000)).toBe(6);
    const people = [person('a', 1, 'Ann'), person('b', 2, 'Anna'), person('c', 3)];
    expect(pickerTargets(people, 'a', ' ann ', 'count-desc').map((p) => p.id)).toEqual(['b']);
    expect(pickerTargets(people, 'a', '', 'count-desc').map((p) => p.id)).toEqual(['c', 'b']);
  });
});

describe('PeopleStore', () => {
  it('merges at once, re-sorted by count, and puts everything back when the merge fails', async () => {
    const { commands, fail } = fakeCommands([person('a', 10), person('b', 3)]);
    const store = new PeopleStore(commands);
    await store.reload();
    fail.add('merge');
    const merging = store.merge('a', 'b');
    expect(store.tiles.map((p) => [p.id, p.face_count])).toEqual([['b', 13]]);
    await merging;
    expect(store.tiles.map((p) => [p.id, p.face_count])).toEqual([
      ['a', 10],
      ['b', 3]
    ]);
    expect(store.error).toBe('merge failed');
  });

  it('keeps a newer rename when an older one fails after it was sent', async () => {
    const { commands, pending, fail } = fakeCommands([person('a', 1, 'Old')]);
    const store = new PeopleStore(commands);
    await store.reload();
    const first = store.rename('a', 'slow');
    await store.rename('a', '  New  ');
    pending.rename();
    await first;
    expect(store.tiles[0].name).toBe('New');
    expect(store.error).toBeNull();
    fail.add('rename a Bad');
    await store.rename('a', 'Bad');
    expect(store.tiles[0].name).toBe('New');
    expect(store.error).toBe('rename a Bad failed');
  });

  it('moves faces out of the open person and hides people from the list at once', async () => {
    const faces = [face('f1', year(2020), 'p1'), face('f2', year(2021), 'p2'), face('f3', null, 'p1')];
    const { commands, calls } = fakeCommands([person('a', 3), person('b', 1)], faces);
    const store = new PeopleStore(commands);
    await store.reload();
    await store.selectPerson('a');
    expect(store.faces.map((f) => f.id)).toEqual(['f2', 'f1', 'f3']);
    expect(store.personAssetOrder).toEqual(['p2', 'p1']);
    store.toggleFaceSelection('f1');
    store.toggleFaceSelection('f3');
    const moving = store.reassignFaces(store.selectedFaceIds, 'b');
    expect(store.faces.map((f) => f.id)).toEqual(['f2']);
    expect(store.selectedFaceIds).toEqual([]);
    expect(store.tiles.map((p) => [p.id, p.face_count])).toEqual([
      ['b', 3],
      ['a', 1]
    ]);
    await moving;
    expect(calls).toContain('reassign');
    await store.hide('a', true);
    expect(store.selectedId).toBeNull();
  });

  it('follows the crop backfill and reloads when crops were written', async () => {
    const { commands, calls } = fakeCommands([person('a', 1)]);
    const store = new PeopleStore(commands);
    await store.ensureFaceCrops();
    expect(store.faceCrops).toEqual({ running: false, cancelling: false, done: 2, total: 2, lastError: null });
    expect(calls).toEqual(['backfill', 'list']);
  });

  it('reloads the list during a scan only every 64 photos', async () => {
    const { commands } = fakeCommands([person('a', 1)]);
    const polls = [10, 70, 100, 140];
    let finish = () => {};
    commands.scan = () => new Promise<number>((resolve) => (finish = () => resolve(4)));
    commands.status = async () => {
      const done = polls.shift();
      if (done === undefined) {
        finish();
        return { phase: { phase: 'idle' }, last_run_unix_ms: null };
      }
      return { phase: { phase: 'scanning', done, total: 200 }, last_run_unix_ms: null };
    };
    let reloadsDuringScan = 0;
    const list = commands.list;
    commands.list = (hidden) => {
      if (polls.length > 0 || store.isScanning) reloadsDuringScan++;
      return list(hidden);
    };
    const store = new PeopleStore(commands);
    await store.runScan();
    expect(store.isScanning).toBe(false);
    // At 70 and at 140, then the final reload after the scan.
    expect(reloadsDuringScan).toBe(3);
  });
});

describe('PeopleStore through the face pass store', () => {
  function wired() {
    const { commands, calls } = fakeCommands([person('a', 1)]);
    const passes: string[] = [];
    let finish: (count: number) => void = () => {};
    const scanCalls: FaceScanCalls = {
      run: (kind) => {
        passes.push(kind);
        return new Promise<number>((resolve) => (finish = resolve));
      },
      status: async () => ({ phase: { phase: 'scanning', done: 1, total: 2 }, last_run_unix_ms: null }),
      cancel: async () => void passes.push('cancel')
    };
    const faceScan = new FaceScanStore(scanCalls);
    const store = new PeopleStore(throughFaceScan(commands, faceScan));
    return { store, faceScan, passes, calls, finish: (count: number) => finish(count) };
  }

  it('starts and stops the pass through the store the activity ring follows', async () => {
    const { store, faceScan, passes, calls, finish } = wired();
    const scanning = store.rescan();
    expect(faceScan.snapshot.running).toBe(true);
    expect(store.isScanning).toBe(true);
    await store.cancelScan();
    expect(faceScan.snapshot.cancelling).toBe(true);
    finish(3);
    await scanning;
    expect(passes).toEqual(['rescan', 'cancel']);
    expect(calls).not.toContain('cancel');
    expect(faceScan.snapshot.running).toBe(false);
    expect(store.isScanning).toBe(false);
  });

  it('shows a pass started elsewhere as its own scan, without starting a second', async () => {
    const { store, faceScan, passes, calls, finish } = wired();
    store.followRunningScan();
    expect(store.isScanning).toBe(false);
    const elsewhere = faceScan.run();
    store.followRunningScan();
    expect(store.isScanning).toBe(true);
    finish(5);
    expect(await elsewhere).toBe(5);
    await vi.waitFor(() => expect(store.isScanning).toBe(false));
    expect(passes).toEqual(['run']);
    expect(calls).toContain('list');
  });
});
