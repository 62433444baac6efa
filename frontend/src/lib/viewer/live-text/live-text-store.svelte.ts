import * as ocr from '$lib/commands/ocr';
import type { OcrResult, OcrStatus } from '$lib/commands/ocr';

export interface LiveTextCommands {
  assetTexts(id: string): Promise<OcrResult | null>;
  recognize(id: string): Promise<OcrResult>;
  status(): Promise<OcrStatus>;
}

const programCommands: LiveTextCommands = {
  assetTexts: ocr.ocrAssetTexts,
  recognize: ocr.ocrRecognizeAsset,
  status: ocr.ocrStatus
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

/** The recognised text of the photos the viewer shows, and whether text can be recognised. */
export class LiveTextStore {
  overlayOn = $state(false);
  texts = $state.raw<Record<string, OcrResult | null>>({});
  loading = $state.raw<Record<string, boolean>>({});
  status = $state.raw<OcrStatus | null>(null);

  readonly canRecognize = $derived(this.status?.will_recognize === true);

  constructor(private readonly commands: LiveTextCommands = programCommands) {}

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

  async refresh(): Promise<void> {
    this.status = await this.commands.status();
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
