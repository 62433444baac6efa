// The keys of a field that renames something in place.

/**
 * Enter commits the field's text and Escape cancels; both stop at the field, so the screen's
 * own keys (closing, clearing the selection) do not act on them too.
 */
export function nameFieldKeys(commit: (text: string) => void, cancel: () => void): (event: KeyboardEvent) => void {
  return (event) => {
    if (event.key === 'Enter') commit((event.currentTarget as HTMLInputElement).value);
    else if (event.key === 'Escape') cancel();
    else return;
    event.preventDefault();
    event.stopPropagation();
  };
}

/** Focuses the field with its text selected, ready to be typed over. */
export function focusAndSelect(field: HTMLInputElement): void {
  field.focus();
  field.select();
}
