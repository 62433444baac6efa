const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/** Keeps Tab inside a modal layer and gives focus back to where it was when the layer goes. */
export function modalFocusTrap(dialog: HTMLElement): { destroy(): void } {
  const previous = document.activeElement as HTMLElement | null;
  dialog.focus();
  const onKeydown = (event: KeyboardEvent) => {
    if (event.key !== 'Tab') return;
    event.preventDefault();
    const items = [...dialog.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((item) => item.getClientRects().length > 0);
    if (items.length === 0) {
      dialog.focus();
      return;
    }
    const at = items.indexOf(document.activeElement as HTMLElement);
    const n = items.length;
    const next = event.shiftKey ? (at === -1 ? n - 1 : (at - 1 + n) % n) : at === -1 ? 0 : (at + 1) % n;
    items[next].focus();
  };
  document.addEventListener('keydown', onKeydown, true);
  return {
    destroy() {
      document.removeEventListener('keydown', onKeydown, true);
      if (previous && document.contains(previous)) previous.focus();
    }
  };
}
