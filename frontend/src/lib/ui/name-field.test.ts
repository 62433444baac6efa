import { describe, expect, it, vi } from 'vitest';

import { nameFieldEvents } from './name-field';

function keyEvent(key: string) {
  return {
    key,
    currentTarget: { value: ' Ann ' },
    preventDefault: vi.fn(),
    stopPropagation: vi.fn()
  } as unknown as KeyboardEvent & { preventDefault: ReturnType<typeof vi.fn>; stopPropagation: ReturnType<typeof vi.fn> };
}

const blurEvent = () => ({ currentTarget: { value: ' Ann ' } }) as unknown as FocusEvent;

function field() {
  const commits: string[] = [];
  const cancel = vi.fn();
  return { commits, cancel, events: nameFieldEvents((text) => commits.push(text), cancel) };
}

describe('name field events', () => {
  it.each([
    { key: 'Enter', committed: [' Ann '], cancelled: 0, stopped: true },
    { key: 'Escape', committed: [], cancelled: 1, stopped: true },
    { key: 'a', committed: [], cancelled: 0, stopped: false },
    { key: 'Tab', committed: [], cancelled: 0, stopped: false }
  ])('$key', ({ key, committed, cancelled, stopped }) => {
    const { commits, cancel, events } = field();
    const event = keyEvent(key);
    events.onkeydown(event);
    expect(commits).toEqual(committed);
    expect(cancel).toHaveBeenCalledTimes(cancelled);
    expect(event.preventDefault).toHaveBeenCalledTimes(stopped ? 1 : 0);
    expect(event.stopPropagation).toHaveBeenCalledTimes(stopped ? 1 : 0);
  });

  it.each([
    { steps: ['blur'], committed: [' Ann '], cancelled: 0 },
    { steps: ['Enter', 'blur', 'Enter'], committed: [' Ann '], cancelled: 0 },
    { steps: ['Escape', 'blur', 'Enter'], committed: [], cancelled: 1 },
    { steps: ['a', 'blur', 'Escape'], committed: [' Ann '], cancelled: 0 }
  ])('only the first commit or cancel of $steps counts', ({ steps, committed, cancelled }) => {
    const { commits, cancel, events } = field();
    for (const step of steps) {
      if (step === 'blur') events.onblur(blurEvent());
      else events.onkeydown(keyEvent(step));
    }
    expect(commits).toEqual(committed);
    expect(cancel).toHaveBeenCalledTimes(cancelled);
  });
});
