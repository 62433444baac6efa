import { describe, expect, it } from 'vitest';

import { directlyPlayable, playsDirectly, seekTime, thumbSize, timeText } from './playback';

describe('video playback', () => {
  it.each([
    [59.9, '0:59'],
    [3600, '1:00:00'],
    [3725.4, '1:02:05'],
    [605, '10:05'],
    [Number.POSITIVE_INFINITY, '0:00'],
    [Number.NaN, '0:00'],
    [-3, '0:00']
  ])('time %s reads %s', (seconds, text) => expect(timeText(seconds)).toBe(text));

  it('plays MP4, QuickTime, M4V and WebM directly and nothing else', () => {
    expect(['video/mp4', 'video/quicktime', 'video/x-m4v', 'video/webm'].every(directlyPlayable)).toBe(true);
    expect(directlyPlayable('video/x-msvideo')).toBe(false);
    expect(directlyPlayable(null)).toBe(false);
  });

  it('asks the engine about the codecs the program read, as MP4 for QuickTime files', () => {
    const asked: string[] = [];
    const engine = (type: string) => (asked.push(type), type.includes('hvc1') ? '' : 'probably');
    expect(playsDirectly('video/quicktime', 'hvc1.1.6.L93.B0, mp4a.40.2', engine)).toBe(false);
    expect(playsDirectly('video/mp4', 'avc1.64001F', engine)).toBe(true);
    expect(playsDirectly('video/webm', 'vp09.00.10.08', engine)).toBe(true);
    expect(asked).toEqual(['video/mp4; codecs="hvc1.1.6.L93.B0, mp4a.40.2"', 'video/mp4; codecs="avc1.64001F"', 'video/webm; codecs="vp09.00.10.08"']);
    // Codecs unknown: the container decides; a container the engine does not take: never.
    expect(playsDirectly('video/mp4', null, () => '')).toBe(true);
    expect(playsDirectly('video/x-msvideo', 'avc1.64001F', () => 'probably')).toBe(false);
  });

  it('seeks within the duration', () => {
    expect(seekTime(0.5, 10)).toBe(5);
    expect(seekTime(2, 10)).toBe(10);
    expect(seekTime(Number.NaN, 10)).toBe(0);
    expect(seekTime(0.5, Number.POSITIVE_INFINITY)).toBe(0);
  });

  it('sizes thumbnails to a long side of at most 512', () => {
    expect(thumbSize(1920, 1080)).toEqual({ width: 512, height: 288 });
    expect(thumbSize(1080, 1920)).toEqual({ width: 288, height: 512 });
    expect(thumbSize(320, 240)).toEqual({ width: 320, height: 240 });
    expect(thumbSize(100_000, 10)).toEqual({ width: 512, height: 1 });
    expect(thumbSize(0, 10)).toEqual({ width: 1, height: 1 });
  });
});
