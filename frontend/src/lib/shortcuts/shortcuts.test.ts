import { describe, expect, it } from 'vitest';

import de from '$lib/i18n/catalogues/de';
import en from '$lib/i18n/catalogues/en';
import { findMessage } from '$lib/i18n/lookup';
import { keyText } from './key-text';
import { platformKind } from './platform';
import { SHORTCUT_TABLE, shortcutsBySurface, surfaceKey } from './shortcut-table';

const inEnglish = (key: string) => findMessage(en, key) ?? key;
const inGerman = (key: string) => findMessage(de, key) ?? key;

describe('keyboard shortcuts', () => {
  it('lists 45 shortcuts under seven surfaces, each with an action text and a heading', () => {
    expect(SHORTCUT_TABLE).toHaveLength(45);
    const surfaces = shortcutsBySurface().map(([surface]) => surface);
    expect(surfaces).toEqual(['global', 'library', 'recents', 'recently-deleted', 'viewer', 'editor', 'search']);
    for (const surface of surfaces) expect(findMessage(en, surfaceKey(surface))).toBeDefined();
    for (const { id } of SHORTCUT_TABLE) expect(findMessage(en, `shortcuts.${id}`), id).toBeDefined();
  });

  it.each([
    [['Mod', '+'], false, inEnglish, 'Ctrl++'],
    [['Mod', '+'], true, inEnglish, '⌘+'],
    [['Mod', 'F'], true, inEnglish, '⌘F'],
    [['ArrowLeft'], false, inEnglish, 'Left'],
    [['PageDown'], false, inGerman, 'Bild ab'],
    [['Mod', 'A'], false, inGerman, 'Strg+A'],
    [['Delete'], true, inGerman, '⌫']
  ])('writes %j (mac %s) as the user reads it', (keys, mac, translate, expected) => {
    expect(keyText(keys, mac, translate)).toBe(expected);
  });

  it.each([
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', 'mac'],
    ['Mozilla/5.0 (iPad; CPU OS 17_0)', 'mac'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'windows'],
    ['Mozilla/5.0 (X11; Linux x86_64)', 'linux']
  ])('reads the platform of %s', (agent, kind) => {
    expect(platformKind(agent)).toBe(kind);
  });
});
