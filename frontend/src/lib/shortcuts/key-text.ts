const NAMED_KEYS: Record<string, string> = {
  Mod: 'mod',
  Shift: 'shift',
  Delete: 'delete',
  Enter: 'enter',
  Escape: 'escape',
  Space: 'space',
  Home: 'home',
  End: 'end',
  PageUp: 'pageUp',
  PageDown: 'pageDown',
  ArrowLeft: 'arrowLeft',
  ArrowRight: 'arrowRight',
  ArrowUp: 'arrowUp',
  ArrowDown: 'arrowDown'
};

// Written the same in every language.
const MAC_SYMBOLS: Record<string, string> = {
  Mod: '⌘',
  Shift: '⇧',
  Delete: '⌫',
  Enter: '⏎',
  Escape: 'Esc',
  Space: 'Space',
  Home: 'Home',
  End: 'End',
  PageUp: 'Page Up',
  PageDown: 'Page Down',
  ArrowLeft: '←',
  ArrowRight: '→',
  ArrowUp: '↑',
  ArrowDown: '↓'
};

/**
 * A key combination as the user reads it: Mac symbols run together (⌘F), elsewhere the
 * catalogue's key names joined with "+" (Ctrl+F, Ctrl++).
 */
export function keyText(keys: readonly string[], mac: boolean, translate: (key: string) => string): string {
  if (mac) return keys.map((key) => MAC_SYMBOLS[key] ?? key).join('');
  return keys.map((key) => (key in NAMED_KEYS ? translate(`shortcuts.key.${NAMED_KEYS[key]}`) : key)).join('+');
}
