import { errorText, invoke, listen } from '$lib/ipc';

/** What the program asks for when it has no windows to show its own file dialogs in. */
export interface PathDialogRequest {
  request: number;
  kind: 'open' | 'save';
  title: string | null;
  defaultPath: string | null;
  directory: boolean;
  multiple: boolean;
  filters: { name: string; extensions: string[] }[];
}

/** The typed text as paths: one per line when several may be chosen, blank lines left out. */
export function typedPaths(text: string, multiple: boolean): string[] {
  if (!multiple) return [text.trim()];
  return text
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '');
}

// The page's own file dialog: the program checks what is typed and says what to mend, and the
// call that asked for the dialog gets the paths as a native dialog would have answered them.
class PathDialogState {
  current = $state<PathDialogRequest | null>(null);
  error = $state<string | null>(null);
  busy = $state(false);

  /** Shows each dialog the program asks this page for; a new one replaces the one shown. */
  watch(): () => void {
    return listen<PathDialogRequest>('path-dialog:show', (event) => {
      this.current = event.payload;
      this.error = null;
      this.busy = false;
    });
  }

  async submit(text: string): Promise<void> {
    const shown = this.current;
    if (shown === null || this.busy) return;
    this.busy = true;
    try {
      await invoke('dialog:answer', { request: shown.request, paths: typedPaths(text, shown.multiple) });
      if (this.current === shown) this.current = null;
    } catch (error) {
      if (this.current === shown) this.error = errorText(error);
    } finally {
      this.busy = false;
    }
  }

  cancel(): void {
    const shown = this.current;
    if (shown === null) return;
    this.current = null;
    invoke('dialog:answer', { request: shown.request, paths: null }).catch((error) =>
      console.error('[dialog] the cancel was not taken', error)
    );
  }
}

export const pathDialog = new PathDialogState();
