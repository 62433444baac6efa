import { describe, expect, it } from 'vitest';

import { liveTextButton, liveTextMenuEntries, liveTextNotice } from './live-text-controls';

const photo = { kind: 'photo', missing_since_unix_ms: null };
const t = (key: string) => key;

describe('liveTextButton', () => {
  it.each([
    ['no record', null, true, { disabled: true, tooltipKey: 'viewer.toolbar.liveText' }],
    ['a photo it can show', photo, true, { disabled: false, tooltipKey: 'viewer.toolbar.liveText' }],
    ['a photo without a way to read it', photo, false, { disabled: true, tooltipKey: 'viewer.toolbar.liveTextUnavailable' }],
    ['a video', { kind: 'video', missing_since_unix_ms: null }, true, { disabled: true, tooltipKey: 'viewer.toolbar.liveTextPhotosOnly' }],
    ['a missing original', { kind: 'photo', missing_since_unix_ms: 5 }, true, { disabled: true, tooltipKey: 'viewer.toolbar.liveText' }]
  ])('%s', (_name, view, canShow, expected) => {
    expect(liveTextButton(view, canShow)).toEqual(expected);
  });
});

describe('liveTextMenuEntries', () => {
  const actions = { copy: () => {}, setOverlay: () => {}, recognizeAgain: () => {} };
  const labels = (state: { selectedText: string; overlayOn: boolean; available: boolean }) =>
    liveTextMenuEntries(state, actions, t).map((entry) => (entry.disabled ? `${entry.label} (off)` : entry.label));

  it('offers copy only with selected text, and reading again only when available', () => {
    expect(labels({ selectedText: 'Hi', overlayOn: true, available: true })).toEqual([
      'viewer.menu.copyText',
      'viewer.menu.hideLiveText',
      'viewer.menu.recognizeTextAgain'
    ]);
    expect(labels({ selectedText: '', overlayOn: false, available: false })).toEqual(['viewer.menu.showLiveText (off)']);
  });

  it('copies the text selected when the menu opened', () => {
    let copied = '';
    const [copy] = liveTextMenuEntries({ selectedText: 'Hi', overlayOn: true, available: true }, { ...actions, copy: (text) => (copied = text) }, t);
    copy.run?.();
    expect(copied).toBe('Hi');
  });
});

describe('liveTextNotice', () => {
  const lines = { source_w: 1, source_h: 1, lines: [{ quad: [0, 0, 1, 0, 1, 1, 0, 1], text: 'a', confidence: 1 }] };
  it.each([
    ['a failure wins over loading', 'Broke', true, undefined, 'Broke'],
    ['loading', null, true, undefined, 'viewer.liveText.looking'],
    ['a stored empty result', null, false, { source_w: 1, source_h: 1, lines: [] }, 'viewer.liveText.none'],
    ['known to have no result', null, false, null, 'viewer.liveText.none'],
    ['lines found', null, false, lines, null],
    ['not loaded yet', null, false, undefined, null]
  ])('%s', (_name, failure, loading, result, expected) => {
    expect(liveTextNotice(failure, loading, result, t)).toBe(expected);
  });
});
