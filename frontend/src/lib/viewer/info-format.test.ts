import { describe, expect, it } from 'vitest';

import { apertureText, exifText, exposureText, focalLengthText, locationText, sizeText } from './info-format';

describe('information panel texts', () => {
  it.each([
    ['1/250', '1/250 s'],
    ['1 / 60 s', '1/60 s'],
    ['1044932/100000000 s', '1/96 s'],
    ['10/2500 s', '1/250 s'],
    ['25/10', '2.5 s'],
    ['0.004', '1/250 s'],
    ['2', '2 s'],
    ['0.5 s', '1/2 s'],
    ['30s', '30 s'],
    ['-1', '-1'],
    ['1/0', '1/0'],
    ['fast', 'fast']
  ])('exposure %s reads %s', (raw, shown) => expect(exposureText(raw)).toBe(shown));

  it.each([
    ['2.8', 'ƒ/2.8'],
    ['8.0', 'ƒ/8'],
    ['f/4', 'f/4'],
    ['F/1.8', 'F/1.8'],
    ['22/10', 'ƒ/2.2'],
    ['wide', 'ƒ/wide']
  ])('aperture %s reads %s', (raw, shown) => expect(apertureText(raw)).toBe(shown));

  it.each([
    ['50', '50 mm'],
    ['35/1', '35 mm'],
    ['413/100', '4.1 mm'],
    ['24 mm', '24 mm'],
    ['415/100 mm', '4.2 mm'],
    ['5/0', '5/0 mm']
  ])('focal length %s reads %s', (raw, shown) => expect(focalLengthText(raw)).toBe(shown));

  it('writes a position in degrees, minutes and seconds with its hemispheres', () => {
    expect(locationText(47.4979, -19.0402)).toBe('47° 29′ 52.4″ N, 19° 2′ 24.7″ W');
    expect(locationText(-33.8688, 151.2093)).toBe('33° 52′ 7.7″ S, 151° 12′ 33.5″ E');
    expect(locationText(0, 0)).toBe('0° 0′ 0.0″ N, 0° 0′ 0.0″ E');
  });

  it.each([
    [1023, '1023 B'],
    [1536, '1.5 KB'],
    [1023 * 1024, '1023 KB'],
    [15_728_640, '15 MB'],
    [1024 ** 4 * 2.5, '2.5 TB'],
    [-1, '—'],
    [null, '—']
  ])('size %s reads %s', (bytes, shown) => expect(sizeText(bytes)).toBe(shown));

  it('reads only non-blank EXIF texts', () => {
    const exif = { 'Primary.Make': ' "Canon" ', 'Primary.Model': '"  "', 'Primary.FNumber': 2.8 };
    expect(exifText(exif, 'Primary.Make')).toBe('Canon');
    expect(exifText(exif, 'Primary.Model')).toBeNull();
    expect(exifText(exif, 'Primary.FNumber')).toBeNull();
    expect(exifText(null, 'Primary.Make')).toBeNull();
  });
});
