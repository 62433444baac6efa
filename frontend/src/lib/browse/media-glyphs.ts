import Aperture from '@lucide/svelte/icons/aperture';
import Gauge from '@lucide/svelte/icons/gauge';
import GalleryHorizontal from '@lucide/svelte/icons/gallery-horizontal';
import Monitor from '@lucide/svelte/icons/monitor';
import MonitorPlay from '@lucide/svelte/icons/monitor-play';
import ScanFace from '@lucide/svelte/icons/scan-face';
import Timer from '@lucide/svelte/icons/timer';
import Video from '@lucide/svelte/icons/video';
import type { Component } from 'svelte';

import type { MediaTypeKey } from '$lib/stores/navigation.svelte';

/** Each media type's glyph, one table for its sidebar entry and its view's empty state. */
export const MEDIA_GLYPHS: Record<MediaTypeKey, Component<{ size?: number; 'aria-hidden'?: boolean }>> = {
  videos: Video,
  selfies: ScanFace,
  portrait: Aperture,
  panoramas: GalleryHorizontal,
  time_lapse: Timer,
  slo_mo: Gauge,
  screenshots: Monitor,
  screen_recordings: MonitorPlay
};
