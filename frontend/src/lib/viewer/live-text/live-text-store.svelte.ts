import * as ocr from '$lib/commands/ocr';
import type { OcrResult, OcrStatus } from '$lib/commands/ocr';
import type { DownloadEvent, OcrPack } from '$lib/ipc/command-records';
import { MlFeatureStore, type FeatureCommands } from '$lib/ml/ml-feature-store.svelte';

export interface LiveTextCommands extends FeatureCommands<OcrStatus> {
  assetTexts(id: string): Promise<OcrResult | null>;
  recognize(id: string): Promise<OcrResult>;
  download(packs: OcrPack[], onEvent: (event: DownloadEvent) => void): Promise<unknown>;
}

const programCommands: LiveTextCommands = {
  assetTexts: ocr.ocrAssetTexts,
  recognize: ocr.ocrRecognizeAsset,
  status: ocr.ocrStatus,
  download: ocr.ocrModelsDownload,
  scan: ocr.ocrScanRun,
  cancelScan: ocr.ocrScanCancel
};

const RUNTIME_FAILURE = 'Quillory could not load the ONNX Runtime library';

/** What the viewer shows when reading a photo's text failed: the runtime's own explanation,
 * the computer that holds the machine-learning lease, or a plain retry hint. */
export function liveTextFailureText(error: unknown, t: (key: string, values?: Record<string, string>) => string): string {
  const text = typeof error === 'string' ? error : error instanceof Error ? error.message : String(error);
  if (text.startsWith(RUNTIME_FAILURE)) return text;
  try {
    const coded = JSON.parse(text) as { code?: unknown; device?: unknown };
    if (coded && coded.code === 'ml_running_elsewhere' && typeof coded.device === 'string') {
      return t('viewer.liveText.runningElsewhere', { device: coded.device });
    }
  } catch {
    // not a coded error
  }
  return t('viewer.liveText.failed');
}

/**
 * Text recognition: the recognised text of the photos the viewer shows, and the recognition
 * status, the language packs' download and the library scan of the settings.
 */
export class LiveTextStore extends MlFeatureStore<OcrStatus> {
  overlayOn = $state(false);
  texts = $state.raw<Record<string, OcrResult | null>>({});
  loading = $state.raw<Record<string, boolean>>({});
  /** The pack being downloaded, or null. */
  installingPack = $state<OcrPack | null>(null);
  /** The pack whose download failed last, or null: the one that offers to try again. */
  failedPack = $state<OcrPack | null>(null);

  readonly canRecognize = $derived(this.status?.will_recognize === true);
  readonly needsSetup = $derived(this.status?.backend === 'onnx' && !this.status.will_recognize);
  readonly hasAnyPack = $derived(this.status?.packs.some((pack) => pack.installed) === true);

  constructor(private readonly commands: LiveTextCommands = programCommands) {
    super(commands);
  }

  protected startDownload(onEvent: (event: DownloadEvent) => void): Promise<unknown> {
    return this.commands.download(this.installingPack === null ? [] : [this.installingPack], onEvent);
  }

  protected modelsReady(status: OcrStatus): boolean {
    return status.will_recognize;
  }

  protected clearViewerCache(): void {
    this.texts = {};
  }

  textsFor(id: string): OcrResult | null | undefined {
    return this.texts[id];
  }

  isLoading(id: string): boolean {
    return this.loading[id] === true;
  }

  canShowFor(id: string): boolean {
    if (this.status === null) return true;
    return this.canRecognize || (this.texts[id] ?? null) !== null;
  }

  /** False while a pack downloads or when this download did not succeed. */
  async installPack(pack: OcrPack): Promise<boolean> {
    if (this.download.running) return false;
    this.installingPack = pack;
    this.failedPack = null;
    try {
      const done = await this.installWithRefresh();
      if (!done && this.download.lastError !== null) this.failedPack = pack;
      return done;
    } finally {
      this.installingPack = null;
    }
  }

  async loadTexts(id: string): Promise<OcrResult | null> {
    if (id in this.texts) return this.texts[id];
    this.mark(id, true);
    try {
      let found = await this.commands.assetTexts(id);
      if (found === null && this.canRecognize) found = await this.commands.recognize(id);
      this.texts = { ...this.texts, [id]: found };
      return found;
    } finally {
      this.mark(id, false);
    }
  }

  async recognizeAgain(id: string): Promise<OcrResult> {
    this.mark(id, true);
    try {
      const found = await this.commands.recognize(id);
      this.texts = { ...this.texts, [id]: found };
      return found;
    } finally {
      this.mark(id, false);
    }
  }

  clearViewerState(): void {
    this.overlayOn = false;
    this.texts = {};
    this.loading = {};
  }

  private mark(id: string, on: boolean): void {
    const next = { ...this.loading };
    if (on) next[id] = true;
    else delete next[id];
    this.loading = next;
  }
}
