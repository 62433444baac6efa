// The events of a field that names something in place.

export interface NameFieldEvents {
  onkeydown: (event: KeyboardEvent) => void;
  onblur: (event: FocusEvent) => void;
}

/**
 * Enter or leaving the field commits its text and Escape cancels; only the first of these counts,
 * so the blur that follows an Enter or an Escape does not commit again. Enter and Escape stop at
 * the field, so the screen's own keys (closing, clearing the selection) do not act on them too.
 */
export function nameFieldEvents(commit: (text: string) => void, cancel: () => void): NameFieldEvents {
  let done = false;
  const once = (step: () => void) => {
    if (done) return;
    done = true;
    step();
  };
  const text = (event: Event) => (event.currentTarget as HTMLInputElement).value;
  return {
    onkeydown: (event) => {
      if (event.key === 'Enter') once(() => commit(text(event)));
      else if (event.key === 'Escape') once(cancel);
      else return;
      event.preventDefault();
      event.stopPropagation();
    },
    onblur: (event) => {
      const value = text(event);
      once(() => commit(value));
    }
  };
}

/** Focuses the field with its text selected, ready to be typed over. */
export function focusAndSelect(field: HTMLInputElement): void {
  field.focus();
  field.select();
}
