import * as commands from '$lib/commands/people';
import { errorText } from '$lib/ipc';
import { readJson, writeJson } from '$lib/storage/local-store';
import { assetOrder, newestFirst, readSort, sortPeople } from './people-logic';
import type {
  CropBackfillEvent,
  Person,
  PersonFace,
  PersonSort,
  PersonTie,
  PipelineInfo,
  ProcessingStatus
} from './people-types';

export const SORT_KEY = 'quillory:people-sort';
export const VIEW_KEY = 'quillory:people-view';
export type PeopleViewMode = 'grid' | 'graph';

export interface PeopleCommands {
  list(includeHidden: boolean): Promise<Person[]>;
  ties(includeHidden: boolean): Promise<PersonTie[]>;
  faces(personId: string): Promise<PersonFace[]>;
  rename(id: string, name: string): Promise<unknown>;
  setCover(personId: string, faceId: string): Promise<unknown>;
  hide(id: string, hidden: boolean): Promise<unknown>;
  merge(src: string, dst: string): Promise<unknown>;
  reassign(faceIds: string[], toPersonId: string): Promise<unknown>;
  create(faceIds: string[], name: string | null): Promise<string>;
  remove(id: string): Promise<unknown>;
  status(): Promise<ProcessingStatus>;
  pipelineInfo(): Promise<PipelineInfo>;
  pendingCount(): Promise<number>;
  scan(kind: 'run' | 'rescan' | 'full'): Promise<number>;
  /** Whether a face pass started elsewhere in the interface is running (the screen then follows it). */
  scanRunning?(): boolean;
  cancel(kind: 'face_scan' | 'face_crops'): Promise<unknown>;
  backfill(onEvent: (event: CropBackfillEvent) => void): Promise<number>;
}

export const programCommands: PeopleCommands = {
  list: commands.peopleList,
  ties: commands.peopleTies,
  faces: commands.peopleFaces,
  rename: commands.peopleRename,
  setCover: commands.peopleSetCover,
  hide: commands.peopleHide,
  merge: commands.peopleMerge,
  reassign: commands.peopleReassignFaces,
  create: commands.peopleCreateFromFaces,
  remove: commands.peopleDelete,
  status: commands.peopleProcessingStatus,
  pipelineInfo: commands.peoplePipelineInfo,
  pendingCount: commands.peoplePendingCount,
  scan: (kind) =>
    kind === 'run' ? commands.peopleScanRun() : kind === 'rescan' ? commands.peopleRescan() : commands.peopleRescanFull(),
  cancel: commands.faceJobCancel,
  backfill: commands.peopleFaceCropsBackfill
};

export interface FaceCropsState {
  running: boolean;
  cancelling: boolean;
  done: number;
  total: number;
  lastError: string | null;
}

const NOT_STARTED: ProcessingStatus = { phase: { phase: 'not_started' }, last_run_unix_ms: null };
const RELOAD_STEP = 64;
const POLL_MS = 400;

interface Snapshot {
  tiles: Person[];
  faces: PersonFace[];
  selectedId: string | null;
  selectedFaceIds: string[];
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Everything the people screens show, and every people command they send. */
export class PeopleStore {
  tiles = $state.raw<Person[]>([]);
  selectedId = $state<string | null>(null);
  faces = $state.raw<PersonFace[]>([]);
  status = $state.raw<ProcessingStatus>(NOT_STARTED);
  loading = $state(false);
  photographsLoading = $state(false);
  isScanning = $state(false);
  includeHidden = $state(false);
  selectedFaceIds = $state.raw<string[]>([]);
  sort = $state<PersonSort>(readSort(readJson(SORT_KEY)));
  ties = $state.raw<PersonTie[]>([]);
  error = $state<string | null>(null);
  view = $state<PeopleViewMode>(readJson(VIEW_KEY) === 'graph' ? 'graph' : 'grid');
  pipelineInfo = $state.raw<PipelineInfo | null>(null);
  pendingCount = $state(0);
  isCancellingScan = $state(false);
  faceCrops = $state<FaceCropsState>({ running: false, cancelling: false, done: 0, total: 0, lastError: null });

  readonly #commands: PeopleCommands;
  readonly #visible: () => Promise<void>;
  #renames = new Map<string, number>();
  #renameSerial = 0;
  #backfilling = false;

  /** `whenVisible` resolves once the window shows (the scan's status polls wait for it). */
  constructor(peopleCommands: PeopleCommands = programCommands, whenVisible: () => Promise<void> = async () => {}) {
    this.#commands = peopleCommands;
    this.#visible = whenVisible;
  }

  get sortedTiles(): Person[] {
    return sortPeople(this.tiles, this.sort);
  }
  get selectedTile(): Person | null {
    return this.tiles.find((p) => p.id === this.selectedId) ?? null;
  }
  get personAssetOrder(): string[] {
    return assetOrder(this.faces);
  }
  get selectedFaces(): PersonFace[] {
    return this.faces.filter((f) => this.selectedFaceIds.includes(f.id));
  }
  get isShowingEmpty(): boolean {
    const phase = this.status.phase.phase;
    return (
      this.tiles.length === 0 &&
      this.selectedId === null &&
      !this.loading &&
      !this.isScanning &&
      phase !== 'scanning' &&
      phase !== 'clustering'
    );
  }
  isFaceSelected(id: string): boolean {
    return this.selectedFaceIds.includes(id);
  }

  async reload(): Promise<void> {
    this.loading = true;
    try {
      this.tiles = await this.#commands.list(this.includeHidden);
      this.loading = false;
      this.error = null;
      if (this.view === 'graph') await this.loadTies();
    } catch (failure) {
      this.loading = false;
      this.error = errorText(failure);
    }
  }

  async loadTies(): Promise<void> {
    try {
      this.ties = await this.#commands.ties(this.includeHidden);
      this.error = null;
    } catch (failure) {
      this.error = errorText(failure);
    }
  }

  /** Another computer changed the library: replace only what differs. */
  async refreshAfterRemoteChange(): Promise<void> {
    try {
      const tiles = await this.#commands.list(this.includeHidden);
      if (JSON.stringify(tiles) !== JSON.stringify(this.tiles)) this.tiles = tiles;
      if (this.view === 'graph') {
        const ties = await this.#commands.ties(this.includeHidden);
        if (JSON.stringify(ties) !== JSON.stringify(this.ties)) this.ties = ties;
      }
      const person = this.selectedId;
      if (person !== null) {
        const faces = newestFirst(await this.#commands.faces(person));
        if (this.selectedId === person && JSON.stringify(faces) !== JSON.stringify(this.faces)) {
          this.faces = faces;
          this.selectedFaceIds = this.selectedFaceIds.filter((id) => faces.some((f) => f.id === id));
        }
      }
    } catch {
      // A background refresh: the next one tries again.
    }
  }

  setView(view: PeopleViewMode): void {
    if (view === this.view) return;
    this.view = view;
    writeJson(VIEW_KEY, view);
    if (view === 'graph') void this.loadTies();
  }

  toggleIncludeHidden(): Promise<void> {
    this.includeHidden = !this.includeHidden;
    return this.reload();
  }

  async loadStatus(): Promise<void> {
    try {
      this.status = await this.#commands.status();
    } catch {
      // Status reads are silent.
    }
  }

  async loadPipelineInfo(): Promise<void> {
    try {
      this.pipelineInfo = await this.#commands.pipelineInfo();
    } catch {
      this.pipelineInfo = null;
    }
  }

  async loadPendingCount(): Promise<void> {
    try {
      this.pendingCount = await this.#commands.pendingCount();
    } catch {
      this.pendingCount = 0;
    }
  }

  runScan = (): Promise<void> => this.#scan('run');
  rescan = (): Promise<void> => this.#scan('rescan');
  rescanFull = (): Promise<void> => this.#scan('full');

  /** Shows a face pass that runs already, started from another screen, as this screen's scan. */
  followRunningScan(): void {
    if (!this.isScanning && this.#commands.scanRunning?.()) void this.#scan('run');
  }

  async #scan(kind: 'run' | 'rescan' | 'full'): Promise<void> {
    if (this.isScanning) return;
    this.isScanning = true;
    this.status = { phase: { phase: 'scanning', done: 0, total: 0 }, last_run_unix_ms: this.status.last_run_unix_ms };
    let mark = 0;
    let reloading = false;
    const onStatus = (status: ProcessingStatus) => {
      this.status = status;
      const phase = status.phase;
      if (phase.phase === 'scanning' && !reloading && phase.done - mark >= RELOAD_STEP) {
        mark = phase.done;
        reloading = true;
        void this.reload().finally(() => (reloading = false));
      }
    };
    try {
      await this.#pollWhileRunning(this.#commands.scan(kind), onStatus);
    } catch (failure) {
      this.error = errorText(failure);
    }
    this.isCancellingScan = false;
    await this.reload();
    this.isScanning = false;
    await this.loadStatus();
    await this.loadPipelineInfo();
    await this.loadPendingCount();
  }

  async #pollWhileRunning<T>(command: Promise<T>, onStatus: (status: ProcessingStatus) => void): Promise<T> {
    let settled = false;
    const outcome = command.then(
      (value) => ({ ok: true as const, value }),
      (failure: unknown) => ({ ok: false as const, failure })
    );
    void outcome.then(() => (settled = true));
    const poll = async () => {
      try {
        onStatus(await this.#commands.status());
      } catch {
        // Poll failures are ignored.
      }
    };
    await poll();
    while (!settled) {
      await Promise.race([sleep(POLL_MS), outcome]);
      if (settled) break;
      await Promise.race([this.#visible(), outcome]);
      if (!settled) await poll();
    }
    const result = await outcome;
    if (!result.ok) throw result.failure;
    return result.value;
  }

  async cancelScan(): Promise<void> {
    if (!this.isScanning || this.isCancellingScan) return;
    this.isCancellingScan = true;
    try {
      await this.#commands.cancel('face_scan');
    } catch (failure) {
      this.isCancellingScan = false;
      throw failure;
    }
  }

  async ensureFaceCrops(): Promise<void> {
    if (this.#backfilling) return;
    this.#backfilling = true;
    this.faceCrops = { running: false, cancelling: false, done: 0, total: 0, lastError: null };
    let generated = 0;
    try {
      generated = await this.#commands.backfill((event) => {
        if (event.type === 'started') this.faceCrops = { ...this.faceCrops, running: event.total > 0, total: event.total, done: 0 };
        else if (event.type === 'progress') this.faceCrops = { ...this.faceCrops, done: event.done, total: event.total };
        else if (event.type === 'failed') this.faceCrops = { ...this.faceCrops, lastError: event.message };
      });
    } catch (failure) {
      this.faceCrops = { ...this.faceCrops, lastError: errorText(failure) };
    } finally {
      this.faceCrops = { ...this.faceCrops, running: false, cancelling: false };
      this.#backfilling = false;
    }
    if (generated > 0) {
      await this.reload();
      const person = this.selectedId;
      if (person !== null && !this.photographsLoading) await this.#loadFaces(person);
    }
  }

  async cancelFaceCrops(): Promise<void> {
    if (!this.faceCrops.running || this.faceCrops.cancelling) return;
    this.faceCrops = { ...this.faceCrops, cancelling: true };
    try {
      await this.#commands.cancel('face_crops');
    } catch (failure) {
      this.faceCrops = { ...this.faceCrops, cancelling: false };
      throw failure;
    }
  }

  async selectPerson(id: string | null): Promise<void> {
    if (id === this.selectedId) return;
    this.selectedId = id;
    this.faces = [];
    this.selectedFaceIds = [];
    this.error = null;
    if (id === null) return;
    this.photographsLoading = true;
    await this.#loadFaces(id);
  }

  async #loadFaces(id: string): Promise<void> {
    try {
      const faces = await this.#commands.faces(id);
      if (this.selectedId !== id) return;
      this.faces = newestFirst(faces);
      this.photographsLoading = false;
    } catch (failure) {
      if (this.selectedId !== id) return;
      this.photographsLoading = false;
      this.error = errorText(failure);
    }
  }

  // Every edit changes the local state at once and puts it back when its command fails.
  #snapshot(): Snapshot {
    return { tiles: this.tiles, faces: this.faces, selectedId: this.selectedId, selectedFaceIds: this.selectedFaceIds };
  }
  #restore(snapshot: Snapshot, failure: unknown): void {
    this.tiles = snapshot.tiles;
    this.faces = snapshot.faces;
    this.selectedId = snapshot.selectedId;
    this.selectedFaceIds = snapshot.selectedFaceIds;
    this.error = errorText(failure);
  }
  async #edit(change: () => void, send: () => Promise<unknown>): Promise<boolean> {
    const before = this.#snapshot();
    change();
    try {
      await send();
      return true;
    } catch (failure) {
      this.#restore(before, failure);
      return false;
    }
  }
  #retile(change: (p: Person) => Person): void {
    this.tiles = this.tiles.map(change);
  }
  #resortByCount(): void {
    this.tiles = sortPeople(this.tiles, 'count-desc');
  }

  async rename(id: string, text: string): Promise<void> {
    const trimmed = text.trim();
    const serial = ++this.#renameSerial;
    this.#renames.set(id, serial);
    const before = this.#snapshot();
    this.#retile((p) => (p.id === id ? { ...p, name: trimmed === '' ? null : trimmed } : p));
    try {
      await this.#commands.rename(id, text);
    } catch (failure) {
      // A newer rename of the same person stands whatever became of this one.
      if (this.#renames.get(id) === serial) this.#restore(before, failure);
    } finally {
      if (this.#renames.get(id) === serial) this.#renames.delete(id);
    }
  }

  async hide(id: string, hidden: boolean): Promise<void> {
    const done = await this.#edit(
      () => {
        if (hidden) {
          this.tiles = this.tiles.filter((p) => p.id !== id);
          if (this.selectedId === id) this.#deselect();
        } else {
          this.#retile((p) => (p.id === id ? { ...p, hidden: false } : p));
        }
      },
      () => this.#commands.hide(id, hidden)
    );
    if (done && this.view === 'graph') await this.loadTies();
  }

  async deletePerson(id: string): Promise<void> {
    const done = await this.#edit(
      () => {
        this.tiles = this.tiles.filter((p) => p.id !== id);
        if (this.selectedId === id) this.#deselect();
      },
      () => this.#commands.remove(id)
    );
    if (done && this.view === 'graph') await this.loadTies();
  }

  #deselect(): void {
    this.selectedId = null;
    this.faces = [];
    this.selectedFaceIds = [];
  }

  async merge(source: string, target: string): Promise<void> {
    const done = await this.#edit(
      () => {
        if (source === target) return;
        const moved = this.tiles.find((p) => p.id === source)?.face_count ?? 0;
        this.tiles = this.tiles
          .filter((p) => p.id !== source)
          .map((p) => (p.id === target ? { ...p, face_count: p.face_count + moved } : p));
        this.#resortByCount();
        if (this.selectedId === source) {
          this.selectedId = target;
          this.selectedFaceIds = [];
        }
      },
      () => this.#commands.merge(source, target)
    );
    if (!done) return;
    await this.reload();
    if (this.selectedId === target) {
      this.photographsLoading = true;
      await this.#loadFaces(target);
    }
  }

  #takeFaces(faceIds: readonly string[]): number {
    const removed = this.faces.filter((f) => faceIds.includes(f.id)).length;
    this.faces = this.faces.filter((f) => !faceIds.includes(f.id));
    this.selectedFaceIds = this.selectedFaceIds.filter((id) => !faceIds.includes(id));
    const from = this.selectedId;
    this.#retile((p) => (p.id === from ? { ...p, face_count: Math.max(0, p.face_count - removed) } : p));
    return removed;
  }

  async reassignFaces(faceIds: string[], target: string): Promise<void> {
    const done = await this.#edit(
      () => {
        const removed = this.#takeFaces(faceIds);
        this.#retile((p) => (p.id === target ? { ...p, face_count: p.face_count + removed } : p));
        this.#resortByCount();
      },
      () => this.#commands.reassign(faceIds, target)
    );
    if (done) await this.reload();
  }

  async createPersonFromFaces(faceIds: string[], name?: string): Promise<void> {
    const done = await this.#edit(
      () => void this.#takeFaces(faceIds),
      () => this.#commands.create(faceIds, name ?? null)
    );
    if (done) await this.reload();
  }

  /** Whether the program took the new cover; the list shows it after its next reload. */
  async setCover(personId: string, faceId: string): Promise<boolean> {
    try {
      await this.#commands.setCover(personId, faceId);
      return true;
    } catch (failure) {
      this.error = errorText(failure);
      return false;
    }
  }

  toggleFaceSelection(id: string): void {
    this.selectedFaceIds = this.selectedFaceIds.includes(id)
      ? this.selectedFaceIds.filter((f) => f !== id)
      : [...this.selectedFaceIds, id];
  }
  clearFaceSelection(): void {
    this.selectedFaceIds = [];
  }

  setSort(sort: PersonSort): void {
    this.sort = sort;
    writeJson(SORT_KEY, sort);
  }

  clearError(): void {
    this.error = null;
  }
}
