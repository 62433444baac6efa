import { pickFolder } from '$lib/commands/app';
import { pickFiles } from '$lib/commands/importing';
import { importStore } from '$lib/browse/state';
import { t } from '$lib/i18n/index.svelte';

const EXTENSIONS = [
  'jpg', 'jpeg', 'png', 'webp', 'avif', 'jxl', 'heic', 'heif', 'hif', 'tif', 'tiff', 'bmp', 'gif', 'ico', 'svg',
  'cr2', 'cr3', 'nef', 'arw', 'raf', 'dng', 'orf', 'rw2', 'raw', 'pef', 'srw', 'sr2', 'nrw', 'x3f', '3fr', 'iiq',
  'mov', 'mp4', 'mkv', 'webm', 'm4v', 'avi', 'mts', 'm2ts', '3gp', '3g2', 'mpg', 'mpeg', 'wmv'
];

/** Every supported extension, in lower and in upper case. */
export const PICKER_EXTENSIONS = [...EXTENSIONS, ...EXTENSIONS.map((extension) => extension.toUpperCase())];

// A failure of the whole import reaches here and is not shown: the dialog simply closes.
function runQuietly(paths: string[]): void {
  if (paths.length === 0) return;
  importStore.run(paths).catch((error) => console.error('[import] the import failed', error));
}

export async function importFromFilePicker(): Promise<void> {
  const paths = await pickFiles(t('import.picker.filterName'), PICKER_EXTENSIONS).catch((error) => {
    console.error('[import] the file picker failed', error);
    return [];
  });
  runQuietly(paths);
}

export async function importFromFolderPicker(): Promise<void> {
  const folder = await pickFolder().catch((error) => {
    console.error('[import] the folder picker failed', error);
    return null;
  });
  if (folder !== null) runQuietly([folder]);
}

export function importDropped(paths: string[]): void {
  runQuietly(paths);
}
