import { sizeText } from '$lib/activity/activity-logic';
import type { MessageValues } from '$lib/i18n/index.svelte';
import type { PerformanceInfo, ThumbStorageStatus } from '$lib/ipc/command-records';
import type { UpdateState } from '$lib/stores/update.svelte';

type Translate = (key: string, values?: MessageValues) => string;

const GIB = 1024 ** 3;

/** What Auto means on this computer: its profile, cores and memory in whole gigabytes. */
export function performanceResolvedText(status: PerformanceInfo, t: Translate): string {
  return t('settings.performance.resolved', {
    profile: t(`settings.performance.${status.auto_profile}`),
    cores: status.logical_cores,
    memory: Math.round(status.total_memory_bytes / GIB)
  });
}

/** How much the thumbnail cache holds of what it may hold. */
export function cacheUsageText(status: ThumbStorageStatus, t: Translate): string {
  if (status.used_bytes === 0) return t('settings.storage.cacheEmpty');
  return t('progress.bytesOf', { done: sizeText(status.used_bytes, t), total: sizeText(status.capacity_bytes, t) });
}

/** The update section's status line; empty before any check. */
export function updateStatusText(state: UpdateState, t: Translate): string {
  switch (state.kind) {
    case 'idle':
      return '';
    case 'checking':
      return t('updates.settings.checking');
    case 'up_to_date':
      return t('updates.settings.upToDate', { current: state.currentVersion });
    case 'available':
      return t('updates.settings.available', { latest: state.latestVersion, current: state.currentVersion });
    case 'failed':
      return t('updates.settings.failed');
    case 'no_service':
      return t('updates.settings.noService');
  }
}
