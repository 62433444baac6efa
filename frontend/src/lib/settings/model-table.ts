// The download sizes of the model files, read from the table that the program's catalogue is
// generated from (mlrt/model_files.tsv), so that Settings names what a download fetches.
import shippedTable from '../../../../mlrt/model_files.tsv?raw';

/** The size in bytes of a file of the table; a name the table lacks is a defect of the build. */
export function modelFileBytes(file: string, table: string = shippedTable): number {
  for (const line of table.split('\n')) {
    if (line.startsWith('#')) continue;
    const cells = line.split('\t');
    if (cells[0] === file && /^\d+$/.test(cells[2] ?? '')) return Number(cells[2]);
  }
  throw new Error(`the model file table has no row for ${file}`);
}
