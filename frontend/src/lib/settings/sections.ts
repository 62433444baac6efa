import CircleArrowDown from '@lucide/svelte/icons/circle-arrow-down';
import Gauge from '@lucide/svelte/icons/gauge';
import HardDrive from '@lucide/svelte/icons/hard-drive';
import Images from '@lucide/svelte/icons/images';
import Languages from '@lucide/svelte/icons/languages';
import MapIcon from '@lucide/svelte/icons/map';
import ScanEye from '@lucide/svelte/icons/scan-eye';
import ScanText from '@lucide/svelte/icons/scan-text';
import Server from '@lucide/svelte/icons/server';
import Shield from '@lucide/svelte/icons/shield';
import SunMoon from '@lucide/svelte/icons/sun-moon';
import type { Component } from 'svelte';

export type SettingsSectionKey =
  | 'library'
  | 'storage'
  | 'performance'
  | 'language'
  | 'theme'
  | 'map'
  | 'live-text'
  | 'scenes'
  | 'models'
  | 'privacy'
  | 'updates';

export interface SettingsSectionEntry {
  key: SettingsSectionKey;
  heading: string;
  description: string;
  icon: Component<{ size?: number; 'aria-hidden'?: boolean }>;
}

/** The screen's sections, top to bottom. */
export const SETTINGS_SECTIONS: readonly SettingsSectionEntry[] = [
  { key: 'library', heading: 'settings.libraryHeading', description: 'settings.groupDescription.library', icon: HardDrive },
  { key: 'storage', heading: 'settings.storageHeading', description: 'settings.groupDescription.storage', icon: Images },
  { key: 'performance', heading: 'settings.performanceHeading', description: 'settings.groupDescription.performance', icon: Gauge },
  { key: 'language', heading: 'settings.language', description: 'settings.groupDescription.language', icon: Languages },
  { key: 'theme', heading: 'settings.theme.label', description: 'settings.groupDescription.theme', icon: SunMoon },
  { key: 'map', heading: 'settings.mapHeading', description: 'settings.groupDescription.map', icon: MapIcon },
  { key: 'live-text', heading: 'settings.liveTextHeading', description: 'liveText.intro', icon: ScanText },
  { key: 'scenes', heading: 'settings.scenesHeading', description: 'scenes.intro', icon: ScanEye },
  { key: 'models', heading: 'settings.modelsHeading', description: 'settings.groupDescription.models', icon: Server },
  { key: 'privacy', heading: 'settings.privacyHeading', description: 'settings.groupDescription.privacy', icon: Shield },
  { key: 'updates', heading: 'settings.updatesHeading', description: 'settings.groupDescription.updates', icon: CircleArrowDown }
];

/** The element id of a section, which the map view's link scrolls to. */
export function sectionElementId(key: string): string {
  return `settings-${key}`;
}
