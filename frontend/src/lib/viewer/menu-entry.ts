/** One entry of a context menu: an action, or a submenu of entries. */
export interface MenuEntry {
  label: string;
  destructive?: boolean;
  disabled?: boolean;
  checked?: boolean;
  run?: () => void;
  children?: MenuEntry[];
}
