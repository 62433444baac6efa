import type { MaintenanceStatus } from '$lib/ipc/command-records';
import type { MessageValues } from '$lib/i18n/index.svelte';

export type HealthTone = 'ok' | 'problem' | 'unknown';

const DAY_MS = 86_400_000;

type Translate = (key: string, values?: MessageValues) => string;

/** The health line of the catalogue: when it was last checked and what the check found. */
export function healthText(status: MaintenanceStatus | null, nowMs: number, t: Translate): { text: string; tone: HealthTone } {
  if (status === null) return { text: t('settings.checkingStatus'), tone: 'unknown' };
  if (status.last_run_unix_ms === null) return { text: t('settings.health.notCheckedYet'), tone: 'unknown' };
  // A last run in the future (the clock was set back) reads as today.
  const days = Math.floor((nowMs - status.last_run_unix_ms) / DAY_MS);
  const when = days <= 0 ? t('settings.health.today') : t('settings.health.daysAgo', { days });
  const outcome = status.integrity_ok === true ? t('settings.health.outcomeOk') : t('settings.health.outcomeProblem');
  const tone: HealthTone = status.integrity_ok === true ? 'ok' : status.integrity_ok === false ? 'problem' : 'unknown';
  return { text: t('settings.health.checked', { when, outcome }), tone };
}
