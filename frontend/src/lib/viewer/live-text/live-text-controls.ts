import type { MenuEntry } from '../menu-entry';
import type { OcrResult } from './live-text-geometry';

// What the viewer's toolbar button and context menu offer for Live Text.

interface ShownAsset {
  kind: string;
  missing_since_unix_ms: number | null;
}

export function liveTextButton(view: ShownAsset | null, canShow: boolean): { disabled: boolean; tooltipKey: string } {
  const disabled = !view || view.kind !== 'photo' || view.missing_since_unix_ms !== null || !canShow;
  if (view && view.kind !== 'photo') return { disabled, tooltipKey: 'viewer.toolbar.liveTextPhotosOnly' };
  return { disabled, tooltipKey: !view || canShow ? 'viewer.toolbar.liveText' : 'viewer.toolbar.liveTextUnavailable' };
}

export interface LiveTextMenuActions {
  copy(text: string): void;
  setOverlay(on: boolean): void;
  recognizeAgain(): void;
}

/** The Live Text entries of a photo's menu: copy (with selected text), show or hide, read again. */
export function liveTextMenuEntries(
  state: { selectedText: string; overlayOn: boolean; available: boolean },
  actions: LiveTextMenuActions,
  t: (key: string) => string
): MenuEntry[] {
  const entries: MenuEntry[] = [];
  if (state.selectedText !== '') entries.push({ label: t('viewer.menu.copyText'), run: () => actions.copy(state.selectedText) });
  if (state.overlayOn) entries.push({ label: t('viewer.menu.hideLiveText'), run: () => actions.setOverlay(false) });
  else entries.push({ label: t('viewer.menu.showLiveText'), disabled: !state.available, run: () => actions.setOverlay(true) });
  if (state.available) entries.push({ label: t('viewer.menu.recognizeTextAgain'), run: actions.recognizeAgain });
  return entries;
}

/** The pill over the shown photo: a failure, the search under way, or that nothing was found. */
export function liveTextNotice(
  failure: string | null,
  loading: boolean,
  result: OcrResult | null | undefined,
  t: (key: string) => string
): string | null {
  if (failure) return failure;
  if (loading) return t('viewer.liveText.looking');
  if (result === null || (result !== undefined && result.lines.length === 0)) return t('viewer.liveText.none');
  return null;
}
