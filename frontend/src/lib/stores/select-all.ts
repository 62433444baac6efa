/** An element the user types into: its keys and its select-all belong to it. */
export function isEditable(target: EventTarget | null): boolean {
  if (typeof Element === 'undefined' || !(target instanceof Element)) return false;
  const tag = target.tagName.toLowerCase();
  if (tag === 'input' || tag === 'textarea' || tag === 'select') return true;
  const editable = target.getAttribute('contenteditable');
  return editable === 'true' || editable === '';
}

interface Region {
  root: Element;
  action: () => void;
}

/**
 * The regions that answer select-all (Ctrl+A, Cmd+A and the menu's command); the last registered
 * is on top, and none answers while a modal dialog that does not hold it is open.
 */
export class SelectAllRegistry {
  readonly #regions: Region[] = [];

  register(root: Element, action: () => void): { update(action: () => void): void; destroy(): void } {
    const region: Region = { root, action };
    this.#regions.push(region);
    return {
      update: (next) => {
        region.action = next;
      },
      destroy: () => {
        const index = this.#regions.indexOf(region);
        if (index >= 0) this.#regions.splice(index, 1);
      }
    };
  }

  #top(): Region | null {
    const region = this.#regions.at(-1);
    if (!region) return null;
    const modals = document.querySelectorAll('[aria-modal="true"]');
    for (const modal of modals) if (!modal.contains(region.root)) return null;
    return region;
  }

  onKeydown = (event: KeyboardEvent): void => {
    if (!(event.ctrlKey || event.metaKey) || event.key.toLowerCase() !== 'a') return;
    if (event.defaultPrevented || isEditable(event.target)) return;
    event.preventDefault();
    this.#top()?.action();
  };

  onMenuSelectAll = (): void => {
    const focused = document.activeElement;
    if (focused && isEditable(focused)) {
      if (focused instanceof HTMLInputElement || focused instanceof HTMLTextAreaElement) focused.select();
      else getSelection()?.selectAllChildren(focused);
      return;
    }
    this.#top()?.action();
  };
}

export const selectAllRegistry = new SelectAllRegistry();
