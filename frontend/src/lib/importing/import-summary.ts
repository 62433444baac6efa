import type { MessageValues } from '$lib/i18n/translator';
import type { ImportStats } from '$lib/ipc/command-records';

export type ImportOutcome = 'cancelled' | 'failure' | 'mixed' | 'success';

type Translate = (key: string, values?: MessageValues) => string;

export function importOutcome(stats: ImportStats): ImportOutcome {
  if (stats.cancelled) return 'cancelled';
  if (stats.failed > 0) return 'failure';
  if (stats.skipped > 0 || stats.not_media > 0) return 'mixed';
  return 'success';
}

/** "9s", or "1m 05s" from a minute on. */
export function elapsedText(ms: number): string {
  const s = Math.floor(Math.max(0, ms) / 1000);
  const m = Math.floor(s / 60);
  return m > 0 ? `${m}m ${String(s % 60).padStart(2, '0')}s` : `${s}s`;
}

export function importHeading(stats: ImportStats, t: Translate): string {
  const outcome = importOutcome(stats);
  if (outcome === 'cancelled') return t('import.dialog.headingCancelled');
  if (outcome === 'failure') return t('import.dialog.headingFailure');
  if (outcome === 'mixed') return t('import.dialog.headingMixed');
  const photos = stats.imported_photos;
  const videos = stats.imported_videos;
  if (photos > 0 && videos > 0) return t('import.summary.headingPhotosAndVideos', { photos, videos });
  if (photos > 0) return t('import.summary.headingPhotos', { count: photos });
  if (videos > 0) return t('import.summary.headingVideos', { count: videos });
  if (stats.restored > 0) return t('import.summary.headingRestored', { count: stats.restored });
  return t('import.summary.headingNothingImported');
}

/** The parts of the summary line, joined with " · ". */
export function importSummaryLine(stats: ImportStats, elapsedMs: number, t: Translate): string {
  const imported = stats.imported_photos + stats.imported_videos;
  const other = stats.not_media;
  const counted = imported + stats.restored + stats.skipped + stats.failed + other;
  const notImported = stats.cancelled ? Math.max(0, stats.total_files - counted) : 0;
  const parts: string[] = [];
  const add = (key: string, count: number) => parts.push(t(`import.summary.${key}`, { count }));
  const restored = () => stats.restored > 0 && add('subtextRestored', stats.restored);
  const others = () => other > 0 && add('subtextOtherFiles', other);
  if (notImported > 0) {
    add('subtextImported', imported);
    restored();
    if (stats.failed > 0) add('subtextFailed', stats.failed);
    others();
    add('subtextNotImported', notImported);
  } else if (stats.failed > 0) {
    add('subtextImported', imported);
    restored();
    add('subtextFailed', stats.failed);
    if (stats.skipped > 0) add('subtextSkipped', stats.skipped);
    others();
  } else if (stats.skipped > 0) {
    add('subtextImported', imported);
    restored();
    add('subtextAlreadyInLibrary', stats.skipped);
    others();
  } else if (other > 0) {
    add('subtextImported', imported);
    restored();
    others();
  } else if (imported > 0 && stats.restored > 0) {
    add('subtextRestored', stats.restored);
  }
  parts.push(t('import.summary.subtextElapsed', { elapsed: elapsedText(elapsedMs) }));
  return parts.join(' · ');
}
