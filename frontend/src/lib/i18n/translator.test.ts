import { afterEach, describe, expect, it, vi } from 'vitest';

import { startingLocale } from './locales';
import { Translator } from './translator';

afterEach(() => vi.restoreAllMocks());

function translator(): Translator {
  const result = new Translator();
  result.register('en', {
    greeting: 'Hello {name}',
    albums: { assetCount: '{count, plural, one {# item} other {# items}}' },
    'flat.key': 'flat',
    people: { scan: { findingFaces: '{found, plural, =0 {No faces yet} one {# face} other {# faces}}' } },
    broken: 'Hello {name'
  });
  result.register('ru', {
    albums: { assetCount: '{count, plural, one {# объект} few {# объекта} many {# объектов} other {# объекта}}' }
  });
  result.register('ja', { albums: { assetCount: '{count, plural, other {# 項目}}' } });
  return result;
}

describe('starting locale', () => {
  it.each([
    ['hu', 'fr-FR', 'hu'],
    ['DE', 'it-IT', 'it'],
    ['bogus', 'fr-CA', 'fr'],
    [null, 'pt-PT', 'en'],
    [null, 'pt-BR', 'en'],
    [null, 'de-AT', 'de'],
    [null, 'zh-TW', 'zh'],
    [null, 'zh-Hant-HK', 'zh'],
    [null, undefined, 'en']
  ])('stored %s with system %s starts in %s', (stored, preferred, expected) => {
    expect(startingLocale(stored, preferred)).toBe(expected);
  });
});

describe('translate', () => {
  it('picks the plural branch of the locale', () => {
    const tr = translator();
    const ru = [1, 2, 5, 21].map((count) => tr.translate('albums.assetCount', 'ru', { values: { count } }));
    expect(ru).toEqual(['1 объект', '2 объекта', '5 объектов', '21 объект']);
    expect(tr.translate('albums.assetCount', 'ja', { values: { count: 1 } })).toBe('1 項目');
    expect(tr.translate('people.scan.findingFaces', 'de', { values: { found: 0 } })).toBe('No faces yet');
  });

  it('falls back to English, then to the default or the key, with a warning', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const tr = translator();
    expect(tr.translate('greeting', 'de-AT', { values: { name: 'Ana' } })).toBe('Hello Ana');
    expect(tr.translate('flat.key', 'en')).toBe('flat');
    expect(tr.translate('no.such.key', 'de')).toBe('no.such.key');
    expect(tr.translate('no.such.key', 'de', { default: 'Fallback' })).toBe('Fallback');
    expect(warn).toHaveBeenCalledTimes(2);
  });

  it('returns a message unformatted without values or when it does not parse', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const tr = translator();
    expect(tr.translate('greeting', 'en')).toBe('Hello {name}');
    expect(tr.translate('broken', 'en', { values: { name: 'x' } })).toBe('Hello {name');
  });

  it('loads a lazy catalogue once and then prefers it', async () => {
    const tr = translator();
    const loader = vi.fn(async () => ({ greeting: 'Hallo {name}' }));
    tr.registerLoader('de', loader);
    expect(tr.translate('greeting', 'de', { values: { name: 'Ana' } })).toBe('Hello Ana');
    await tr.load('de');
    await tr.load('de');
    expect(loader).toHaveBeenCalledTimes(1);
    expect(tr.translate('greeting', 'de', { values: { name: 'Ana' } })).toBe('Hallo Ana');
  });
});
