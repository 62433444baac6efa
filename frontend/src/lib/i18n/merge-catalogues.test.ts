import { describe, expect, it } from 'vitest';

import { flatten } from './lookup';
import { mergeCatalogueParts } from './merge-catalogues';

describe('merging catalogue parts', () => {
  it('keeps the keys of sections that several parts fill, at every depth', () => {
    const settings = { settings: { title: 'Settings', groupDescription: { general: 'General' } }, ml: { runningOn: 'On {device}' } };
    const places = { settings: { groupDescription: { map: 'Map' } }, map: { eyebrow: 'Map' } };
    const people = { ml: { lease: { heldBy: 'Held by {name}' } }, people: { cancel: 'Cancel' } };
    const merged = mergeCatalogueParts(settings, places, people);
    expect(Object.fromEntries(flatten(merged))).toEqual({
      'settings.title': 'Settings',
      'settings.groupDescription.general': 'General',
      'settings.groupDescription.map': 'Map',
      'ml.runningOn': 'On {device}',
      'ml.lease.heldBy': 'Held by {name}',
      'map.eyebrow': 'Map',
      'people.cancel': 'Cancel'
    });
    // The parts themselves stay as they were.
    expect(settings.settings.groupDescription).toEqual({ general: 'General' });
    expect(settings.ml).toEqual({ runningOn: 'On {device}' });
  });

  it.each([
    { name: 'a message two parts give', parts: [{ a: { b: 'one' } }, { a: { b: 'two' } }], key: 'a.b' },
    { name: 'a message one part makes a section', parts: [{ a: { b: 'one' } }, { a: { b: { c: 'two' } } }], key: 'a.b' },
    { name: 'a section one part makes a message', parts: [{ a: { b: { c: 'one' } } }, { a: { b: 'two' } }], key: 'a.b' }
  ])('throws on $name', ({ parts, key }) => {
    expect(() => mergeCatalogueParts(...parts)).toThrow(key);
  });
});
