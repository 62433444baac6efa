import { afterEach, describe, expect, it, vi } from 'vitest';
import { currentOffsetMinutes } from './index';

describe('currentOffsetMinutes', () => {
  afterEach(() => vi.restoreAllMocks());

  it('is minutes east of UTC, read at each call', () => {
    const offset = vi.spyOn(Date.prototype, 'getTimezoneOffset').mockReturnValue(-120);
    expect(currentOffsetMinutes()).toBe(120);
    offset.mockReturnValue(300);
    expect(currentOffsetMinutes()).toBe(-300);
  });
});
