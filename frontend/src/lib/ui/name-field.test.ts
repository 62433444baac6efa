import { describe, expect, it, vi } from 'vitest';

import { nameFieldKeys } from './name-field';

function keyEvent(key: string) {
  return {
    key,
    currentTarget: { value: ' Ann ' },
    preventDefault: vi.fn(),
    stopPropagation: vi.fn()
  } as unknown as KeyboardEvent & { preventDefault: ReturnType<typeof vi.fn>; stopPropagation: ReturnType<typeof vi.fn> };
}

describe('name field keys', () => {
  it.each([
    { key: 'Enter', committed: [' Ann '], cancelled: 0, stopped: true },
    { key: 'Escape', committed: [], cancelled: 1, stopped: true },
    { key: 'a', committed: [], cancelled: 0, stopped: false },
    { key: 'Tab', committed: [], cancelled: 0, stopped: false }
  ])('$key', ({ key, committed, cancelled, stopped }) => {
    const commits: string[] = [];
    const cancel = vi.fn();
    const event = keyEvent(key);
    nameFieldKeys((text) => commits.push(text), cancel)(event);
    expect(commits).toEqual(committed);
    expect(cancel).toHaveBeenCalledTimes(cancelled);
    expect(event.preventDefault).toHaveBeenCalledTimes(stopped ? 1 : 0);
    expect(event.stopPropagation).toHaveBeenCalledTimes(stopped ? 1 : 0);
  });
});
