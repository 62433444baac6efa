// Everything the photo editor shows and changes: the open asset, its edit stack (saved by itself
// 600 ms after the last change), the source for the preview, the subject mask, the comparison
// with the original and saving a copy.
import { editorAssetView, editorGetStack, editorRevert, editorSaveCopy, editorSetStack, saveCopyCancel, type SaveCopyStage } from '$lib/commands/editor';
import { errorText, ProgressChannel } from '$lib/ipc';
import type { AssetView } from '$lib/ipc/command-records';
import { adjustImage, blendMasked, histogramOf, type Histogram, type Mask, type Rgba } from './color-kernel';
import {
  firstAdjust,
  hasBackgroundRemoval,
  maskedAdjusts,
  normaliseStack,
  plainStack,
  withBackgroundRemoval,
  withCrop,
  withoutSubject,
  withPastedAdjust,
  withSlider,
  withSubjectSlider,
  type Adjust,
  type AdjustKey,
  type CropRect,
  type EditStack,
  type SubjectTarget
} from './edit-stack';

export const AUTO_SAVE_MS = 600;

export type EditorMode = 'adjust' | 'subject' | 'crop';

export type SaveState = 'idle' | 'saving' | 'saved' | 'error';

export interface EditorSource {
  originalPath: string;
  width: number;
  height: number;
}

export interface EditorCommands {
  getStack: (id: string) => Promise<unknown>;
  assetView: (id: string) => Promise<AssetView | null>;
  setStack: (id: string, stack: EditStack) => Promise<null>;
  revert: (id: string) => Promise<null>;
  saveCopy: typeof editorSaveCopy;
  cancelSaveCopy: () => Promise<null>;
}

const defaultCommands: EditorCommands = {
  getStack: editorGetStack,
  assetView: editorAssetView,
  setStack: editorSetStack,
  revert: editorRevert,
  saveCopy: editorSaveCopy,
  cancelSaveCopy: saveCopyCancel
};

/**
 * The photo's upright size, when the record is a photo with both sizes known. The catalogue
 * already stores the size upright (turned by the EXIF orientation at import), so it is taken as
 * it stands.
 */
export function sourceOf(view: AssetView | null): EditorSource | null {
  if (!view || view.kind !== 'photo' || !view.width || !view.height) return null;
  return { originalPath: view.original_path, width: view.width, height: view.height };
}

export class EditorStore {
  isOpen = $state(false);
  assetId = $state<string | null>(null);
  stack = $state.raw<EditStack>({ ops: [] });
  source = $state.raw<EditorSource | null>(null);
  histogramSource = $state.raw<Rgba | null>(null);
  pastedAdjustments = $state.raw<Adjust | null>(null);
  errorMessage = $state<string | null>(null);
  showOriginal = $state(false);
  subjectMask = $state.raw<Mask | null>(null);
  saveState = $state<SaveState>('idle');
  saveCopyProgress = $state<{ active: boolean; stage: SaveCopyStage | null; cancelling: boolean }>({ active: false, stage: null, cancelling: false });
  /** Learns whether an asset now has edits (the grids' edited badge). */
  onEditsChanged: (id: string, hasEdits: boolean) => void = () => {};

  #pending = false;
  #timer: ReturnType<typeof setTimeout> | null = null;
  readonly #commands: EditorCommands;

  constructor(commands: EditorCommands = defaultCommands) {
    this.#commands = commands;
  }

  get adjust(): Adjust {
    return firstAdjust(this.stack);
  }
  get maskedAdjusts() {
    return this.showOriginal ? [] : maskedAdjusts(this.stack);
  }
  get backgroundRemoval(): boolean {
    return this.showOriginal ? false : hasBackgroundRemoval(this.stack);
  }
  get hasClipboard(): boolean {
    return this.pastedAdjustments !== null;
  }
  /** Follows the stack even while the original shows. */
  get histogram(): Histogram | null {
    const source = this.histogramSource;
    if (!source) return null;
    let image = adjustImage(source, firstAdjust(this.stack));
    const mask = this.subjectMask;
    if (mask) for (const op of maskedAdjusts(this.stack)) image = blendMasked(image, op.adjust, mask, op.invert);
    return histogramOf(image);
  }

  async open(id: string): Promise<void> {
    this.#stopTimer();
    this.#pending = false;
    this.stack = { ops: [] };
    this.source = null;
    this.histogramSource = null;
    this.subjectMask = null;
    this.errorMessage = null;
    this.showOriginal = false;
    this.saveState = 'idle';
    this.isOpen = true;
    this.assetId = id;
    try {
      const [stack, view] = await Promise.all([this.#commands.getStack(id), this.#commands.assetView(id)]);
      if (this.assetId !== id || !this.isOpen) return;
      this.stack = normaliseStack(stack);
      this.source = sourceOf(view);
    } catch (error) {
      console.error('[editor] open failed', error);
      if (this.assetId === id) this.errorMessage = errorText(error);
    }
  }

  /** Saves a pending change first; stays open while that fails. */
  async close(): Promise<boolean> {
    if (!(await this.flush())) return false;
    this.isOpen = false;
    this.assetId = null;
    this.stack = { ops: [] };
    this.source = null;
    this.histogramSource = null;
    this.subjectMask = null;
    this.showOriginal = false;
    this.saveState = 'idle';
    return true;
  }

  #change(stack: EditStack, endComparison = true): void {
    if (endComparison) this.showOriginal = false;
    this.stack = stack;
    this.#pending = true;
    this.#stopTimer();
    this.#timer = setTimeout(() => void this.flush(), AUTO_SAVE_MS);
  }

  #stopTimer(): void {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
  }

  /** The automatic save, at once; true when nothing is left pending. */
  async flush(): Promise<boolean> {
    this.#stopTimer();
    const id = this.assetId;
    if (!id || !this.#pending) return true;
    const stack = plainStack(this.stack);
    this.#pending = false;
    this.saveState = 'saving';
    try {
      await this.#commands.setStack(id, stack);
      if (this.assetId === id && !this.#pending) this.saveState = 'saved';
      this.onEditsChanged(id, stack.ops.length > 0);
      return true;
    } catch (error) {
      console.error('[editor] auto-persist failed', error);
      this.errorMessage = errorText(error);
      this.saveState = 'error';
      this.#pending = true;
      return false;
    }
  }

  setSlider(key: AdjustKey, value: number): void {
    this.#change(withSlider(this.stack, key, value));
  }
  setSubjectSlider(target: SubjectTarget, key: AdjustKey, value: number): void {
    this.#change(withSubjectSlider(this.stack, target, key, value));
  }
  setBackgroundRemoval(on: boolean): void {
    this.#change(withBackgroundRemoval(this.stack, on));
  }
  resetSubject(): void {
    this.#change(withoutSubject(this.stack), false);
  }
  setCrop(rect: CropRect): void {
    this.#change(withCrop(this.stack, rect));
  }
  setSubjectMask(mask: Mask | null): void {
    this.subjectMask = mask;
  }
  copyAdjustments(): void {
    const op = this.stack.ops.find((candidate) => candidate.type === 'adjust');
    this.pastedAdjustments = op ? firstAdjust(this.stack) : null;
  }
  pasteAdjustments(): void {
    if (this.pastedAdjustments) this.#change(withPastedAdjust(this.stack, this.pastedAdjustments));
  }
  setShowOriginal(flag: boolean): void {
    this.showOriginal = flag && this.stack.ops.length > 0;
  }
  setHistogramSource(rgba: Uint8ClampedArray, width: number, height: number): void {
    this.histogramSource = { rgba, width, height };
  }
  reportError(text: string): void {
    this.errorMessage = text;
  }

  #edited(id: string): void {
    this.#stopTimer();
    this.#pending = false;
    this.stack = { ops: [] };
    this.showOriginal = false;
    this.saveState = 'idle';
    this.onEditsChanged(id, false);
  }

  async revertOriginal(): Promise<void> {
    const id = this.assetId;
    if (!id) return;
    try {
      await this.#commands.revert(id);
      if (this.assetId === id) this.#edited(id);
    } catch (error) {
      console.error('[editor] revert failed', error);
      this.errorMessage = errorText(error);
    }
  }

  /** The written copy's path, or null when there is no asset or the save was cancelled. */
  async saveCopy(): Promise<string | null> {
    const id = this.assetId;
    if (!id) return null;
    this.saveCopyProgress = { active: true, stage: null, cancelling: false };
    const channel = new ProgressChannel<{ stage: SaveCopyStage }>();
    channel.onmessage = (message) => (this.saveCopyProgress = { ...this.saveCopyProgress, stage: message.stage });
    try {
      const saved = await this.#commands.saveCopy(id, plainStack(this.stack), channel);
      if (!saved) return null;
      this.#edited(id);
      return saved.dest;
    } catch (error) {
      console.error('[editor] save-copy failed', error);
      this.errorMessage = errorText(error);
      throw error;
    } finally {
      this.saveCopyProgress = { active: false, stage: null, cancelling: false };
    }
  }

  async cancelSaveCopy(): Promise<void> {
    if (!this.saveCopyProgress.active || this.saveCopyProgress.cancelling) return;
    this.saveCopyProgress = { ...this.saveCopyProgress, cancelling: true };
    try {
      await this.#commands.cancelSaveCopy();
    } catch (error) {
      this.saveCopyProgress = { ...this.saveCopyProgress, cancelling: false };
      throw error;
    }
  }
}

